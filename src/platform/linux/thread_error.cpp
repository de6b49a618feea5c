// A thread's latest failure on Linux: errno.
#include "recolor/thread_error.h"

#include <cerrno>

std::uint64_t thread_error()
{
    return static_cast<std::uint64_t>(errno);
}

void set_thread_error(std::uint64_t error)
{
    errno = static_cast<int>(error);
}
