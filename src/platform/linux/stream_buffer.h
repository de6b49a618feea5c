// The stream buffers the Linux file layer gives the files it opens: a large
// one for a log read, none for a destination.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr std::size_t STREAM_BUFFER = 64 * 1024;

// Gives `stream`, if open, a buffer of STREAM_BUFFER bytes.
inline std::FILE* buffered(std::FILE* stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER);
    }
    return stream;
}

// A destination gets the conversion's own large blocks, each in one write:
// a stream buffer would only copy them once more.
inline std::FILE* unbuffered(std::FILE* stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}
