// A thread's latest failure on Windows: the last-error code, which the
// program reports, and the C runtime's errno, which it keeps beside it.
#include "recolor/thread_error.h"

#include "winapi.h"

#include <cerrno>

std::uint64_t thread_error()
{
    return static_cast<std::uint64_t>(GetLastError()) << 32 | static_cast<std::uint32_t>(errno);
}

void set_thread_error(std::uint64_t error)
{
    SetLastError(static_cast<DWORD>(error >> 32));
    errno = static_cast<int>(error & 0xffffffffU);
}
