// The stream buffer the Linux file layer gives every file it opens.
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
