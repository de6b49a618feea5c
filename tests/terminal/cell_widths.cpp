// Prints the width the collapse gives every character it can place, one
// "CODE_POINT WIDTH" line each, in hexadecimal and decimal, for the
// terminal judge to compare with its own.
#include "recolor/collapse.h"

#include <cstdio>

int main()
{
    for (char32_t point = 0x20; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) {
            continue;
        }
        const int width = cell_width(point);
        if (width >= 0) {
            std::printf("%X %d\n", static_cast<unsigned>(point), width);
        }
    }
    return 0;
}
