// Finding the full reset code in a run of bytes: shared by the recolouring of
// a whole line and the conversion of a line as it streams past.
#pragma once

#include "recolor.h"

#include <cstddef>
#include <cstring>

// Where the first reset in data[from, size) starts, or `size` when there is
// none. Looks for the escape byte, then checks the three bytes behind it in
// place.
inline std::size_t find_reset(const char* data, std::size_t size, std::size_t from)
{
    // One past the last place where a whole reset still fits.
    const std::size_t last = size < RESET_CODE.size() ? 0 : size - RESET_CODE.size() + 1;
    while (from < last) {
        const void* escape = std::memchr(data + from, RESET_CODE[0], last - from);
        if (escape == nullptr) {
            return size;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(escape) - data);
        if (std::memcmp(data + at + 1, RESET_CODE.data() + 1, RESET_CODE.size() - 1) == 0) {
            return at;
        }
        from = at + 1;
    }
    return size;
}
