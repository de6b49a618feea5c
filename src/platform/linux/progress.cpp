// The progress of a conversion on Linux: when to show it and how often to
// bring it up to date. What it looks like is up to the display that goes
// with the dialogs in use.
//
// A short conversion shows nothing: the display comes up only once the
// conversion has run for half a second, and is then redrawn ten times a
// second at most, so that drawing costs the conversion nothing it would
// notice.
#include "dialogs.h"
#include "platform/platform.h"
#include "recolor/progress_channel.h"

#include <chrono>
#include <string>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration SHOW_AFTER = std::chrono::milliseconds(500);
constexpr Clock::duration REDRAW_EVERY = std::chrono::milliseconds(100);

struct Progress {
    bool running = false;
    bool shown = false;
    std::string name;
    std::uint64_t total = 0;
    Clock::time_point start;
    Clock::time_point next_draw;
};

Progress progress;

std::uint64_t size_of(std::FILE* source)
{
    struct stat info {};
    if (fstat(fileno(source), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

void progress_begin(std::FILE* source, const char* source_path)
{
    progress.running = true;
    progress.shown = false;
    progress.name = file_name_of(source_path);
    progress.total = size_of(source);
    progress.start = Clock::now();
    progress.next_draw = progress.start + SHOW_AFTER;
}

void progress_update(std::uint64_t bytes_read)
{
    if (!progress.running) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < progress.next_draw) {
        return;
    }
    progress.next_draw = now + REDRAW_EVERY;
    progress.shown = true;
    const std::chrono::duration<double> elapsed = now - progress.start;
    progress_display().show(
        ProgressState{progress.name.c_str(), bytes_read, progress.total, elapsed.count()});
}

void progress_end()
{
    if (progress.shown) {
        progress_display().hide();
    }
    progress.running = false;
    progress.shown = false;
}
