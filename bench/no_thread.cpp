// Preloaded into albinate by scripts/bench: every thread the program asks
// for fails to start, as when the system has none to give, so that the
// program falls back to doing its reads and writes itself. The benchmark
// weighs the I/O thread against that.
#include <cerrno>
#include <pthread.h>

extern "C" int pthread_create(pthread_t* /*thread*/, const pthread_attr_t* /*attributes*/,
                              void* (* /*start*/)(void*), void* /*argument*/) noexcept
{
    return EAGAIN;
}
