// The system's reason for a failure, which every thread keeps for itself.
// The platform layer implements these (errno on Linux, GetLastError on
// Windows), so that a write that failed on the writing thread is reported as
// if the conversion had failed there itself.
#pragma once

#include <cstdint>

// The reason for the calling thread's latest failure.
std::uint64_t thread_error();

// Makes `error` the calling thread's latest reason.
void set_thread_error(std::uint64_t error);
