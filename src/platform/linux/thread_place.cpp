// Keeping the I/O thread off the conversion's processor on Linux: its
// allowed processors lose the conversion's, which moves it at once.
#include "recolor/thread_place.h"

#include <cstdio>
#include <pthread.h>
#include <sched.h>

namespace {

// How many threads of the whole machine are running or ready to run, the
// calling one included (the fourth field of /proc/loadavg); -1 when unknown.
int running_threads()
{
    std::FILE* load = std::fopen("/proc/loadavg", "re");
    if (load == nullptr) {
        return -1;
    }
    int running = -1;
    if (std::fscanf(load, "%*f %*f %*f %d", &running) != 1) {
        running = -1;
    }
    std::fclose(load);
    return running;
}

}  // namespace

ThreadPlace conversion_place()
{
    const int processor = sched_getcpu();
    cpu_set_t allowed;
    if (processor < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return {-1, false};
    }
    // Fewer threads running than processors allowed: one is free for the
    // I/O thread.
    const int running = running_threads();
    return {processor, running >= 1 && running < CPU_COUNT(&allowed)};
}

void keep_apart(std::thread& thread, const ThreadPlace& place)
{
    const pthread_t handle = thread.native_handle();
    cpu_set_t allowed;
    if (!place.apart || pthread_getaffinity_np(handle, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(place.processor, &allowed) || CPU_COUNT(&allowed) < 2) {
        return;
    }
    CPU_CLR(place.processor, &allowed);
    pthread_setaffinity_np(handle, sizeof allowed, &allowed);  // a failure leaves it where it was
}
