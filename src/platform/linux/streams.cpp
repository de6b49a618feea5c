// Streams and failures on Linux: the logs are opened as binary streams with
// large buffers, destinations with none, and a failure is told by errno.
#include "platform/platform.h"
#include "stream_buffer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::FILE* open_source(const char* path)
{
    return buffered(std::fopen(path, "rb"));
}

std::FILE* open_stream_destination(const char* path)
{
    return unbuffered(std::fopen(path, "wb"));
}

std::FILE* open_standard_input()
{
    return stdin;
}

std::FILE* open_standard_output()
{
    return unbuffered(stdout);
}

// A failed read is tried once more through the stream, which then carries
// the error indication like any read of its own.
std::size_t read_available(std::FILE* in, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(fileno(in), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::fread(buffer, 1, size, in);
        }
    }
}

void use_caller_console() {}

bool write_text(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

SystemError last_system_error()
{
    return static_cast<SystemError>(errno);
}

SystemError out_of_memory_error()
{
    return ENOMEM;
}

std::string describe_system_error(SystemError error)
{
    return error == 0 ? std::string{} : std::string{std::strerror(static_cast<int>(error))};
}
