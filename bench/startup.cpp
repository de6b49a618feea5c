// How long a program takes to run from start to end, as a whole process:
// starts it RUNS times, one after another, with its output thrown away, and
// prints the median wall time of one run and the median processor time
// (user and system) of one run, in seconds. On a busy machine the wall time
// also holds the waits for a processor; the processor time does not.
//
//   startup RUNS PROGRAM [ARGUMENT]...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Times {
    double wall = 0;
    double processor = 0;
};

double seconds_of(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// One run of the program; false when it could not start or failed.
bool run_once(char** command, const posix_spawn_file_actions_t& quiet, Times& times)
{
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, command[0], &quiet, nullptr, command, environ) != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return false;
    }
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.processor = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::fputs("usage: startup RUNS PROGRAM [ARGUMENT]...\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::vector<double> wall;
    std::vector<double> processor;
    for (int run = 0; run < runs; ++run) {
        Times times;
        if (!run_once(argv + 2, quiet, times)) {
            std::fprintf(stderr, "startup: %s did not run to a good end\n", argv[2]);
            return 1;
        }
        wall.push_back(times.wall);
        processor.push_back(times.processor);
    }
    std::printf("%.6f %.6f\n", median(wall), median(processor));
    return 0;
}
