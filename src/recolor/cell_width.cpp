// Character widths from utf8proc's tables, which follow the Unicode
// Character Database's East Asian Width property (wide and fullwidth
// characters, emoji presentation included, take 2 columns) and give 0 to
// combining marks and format characters.
#include "collapse.h"

#include <utf8proc.h>

int cell_width(char32_t code_point)
{
    const auto point = static_cast<utf8proc_int32_t>(code_point);
    const utf8proc_category_t category = utf8proc_category(point);
    if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CS) {
        return -1;
    }
    return utf8proc_charwidth(point);
}
