// Measures what the progress display costs a conversion: the time spent in
// its calls, against the whole conversion's, as the program runs them. Run it
// on a terminal (bench/on_terminal), so that the progress line is drawn.
//
//   progress_cost SOURCE DESTINATION RESULT
//
// Converts SOURCE into DESTINATION once, with the trace going to standard
// error as usual, and writes "PROGRESS_SECONDS CONVERSION_SECONDS" to RESULT.
// The platform's progress calls are built into it under other names, so that
// the calls the conversion makes can be timed on their way through.
#include "platform/platform.h"
#include "recolor/progress_channel.h"
#include "recolor/recolor.h"

#include <chrono>
#include <cstdio>

void platform_progress_update(std::uint64_t bytes_read);
void platform_progress_begin(std::FILE* source, const char* source_path);
void platform_progress_end();

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration spent{};

template <typename Call>
void timed(Call call)
{
    const Clock::time_point start = Clock::now();
    call();
    spent += Clock::now() - start;
}

double seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

}  // namespace

void progress_update(std::uint64_t bytes_read)
{
    timed([bytes_read] { platform_progress_update(bytes_read); });
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: progress_cost SOURCE DESTINATION RESULT\n", stderr);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[2], "wb");
    std::FILE* result = std::fopen(argv[3], "w");
    if (in == nullptr || out == nullptr || result == nullptr) {
        std::perror("progress_cost");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    timed([in, argv] { platform_progress_begin(in, argv[1]); });
    convert_log(in, out);
    timed([] { platform_progress_end(); });
    const bool written = std::fclose(out) == 0;
    const Clock::duration whole = Clock::now() - start;
    std::fclose(in);
    std::fprintf(result, "%.6f %.6f\n", seconds(spent), seconds(whole));
    return written && std::fclose(result) == 0 ? 0 : 1;
}
