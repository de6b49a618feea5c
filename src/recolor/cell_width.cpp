// Character widths from utf8proc's tables, which follow the Unicode
// Character Database's East Asian Width property (wide and fullwidth
// characters, emoji presentation included, take 2 columns) and give 0 to
// combining marks and format characters.
//
// Terminals do not all agree with those tables. Where they are known to
// differ, the width is given as unknown, so that a line redrawn over such a
// character is left as it came rather than collapsed into what one
// terminal, but not the user's, would have shown.
#include "collapse.h"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters added in Unicode 12 and later whose width differs from what
// terminals with older tables give them (wide ones they count as one
// column, marks they count as one), and two emoji whose presentation was
// changed. Kept sorted. A test checks that, outside these and the classes
// below, the terminal the tests render with gives the same widths.
constexpr Range DISPUTED[] = {
    {0x890, 0x891}, {0x898, 0x89F}, {0x8CA, 0x8D2}, {0xB55, 0xB55}, {0xC3C, 0xC3C},
    {0xD81, 0xD81}, {0xECE, 0xECE}, {0x180F, 0x180F}, {0x1ABF, 0x1ACE}, {0x1DFA, 0x1DFA},
    {0x31BB, 0x31BF}, {0xA82C, 0xA82C}, {0x10EAB, 0x10EAC}, {0x10EFD, 0x10EFF},
    {0x10F82, 0x10F85}, {0x11070, 0x11070}, {0x11073, 0x11074}, {0x110C2, 0x110C2},
    {0x111CF, 0x111CF}, {0x11241, 0x11241}, {0x1193B, 0x1193C}, {0x1193E, 0x1193E},
    {0x11943, 0x11943}, {0x11F00, 0x11F01}, {0x11F36, 0x11F3A}, {0x11F40, 0x11F40},
    {0x11F42, 0x11F42}, {0x13439, 0x13440}, {0x13447, 0x13455}, {0x16FE4, 0x16FE4},
    {0x18AF3, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB},
    {0x1AFFD, 0x1AFFE}, {0x1B11F, 0x1B122}, {0x1B132, 0x1B132}, {0x1B155, 0x1B155},
    {0x1CF00, 0x1CF2D}, {0x1CF30, 0x1CF46}, {0x1E08F, 0x1E08F}, {0x1E2AE, 0x1E2AE},
    {0x1E4EC, 0x1E4EF}, {0x1F6D6, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6FB, 0x1F6FC},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F90C}, {0x1F93B, 0x1F93B}, {0x1F946, 0x1F946},
    {0x1F972, 0x1F972}, {0x1F977, 0x1F979}, {0x1F9A3, 0x1F9A4}, {0x1F9AB, 0x1F9AD},
    {0x1F9CB, 0x1F9CC}, {0x1FA74, 0x1FA77}, {0x1FA7B, 0x1FA7C}, {0x1FA83, 0x1FA88},
    {0x1FA96, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8}};

bool disputed(char32_t code_point)
{
    const auto after = std::upper_bound(std::begin(DISPUTED), std::end(DISPUTED), code_point,
                                        [](char32_t point, const Range& range) { return point < range.first; });
    return after != std::begin(DISPUTED) && code_point <= std::prev(after)->last;
}

// Classes whose width depends on the terminal: spacing marks (one column in
// some, none in others), characters not yet assigned, the line and
// paragraph separators, Hangul vowels and finals that join a syllable, and
// what makes up emoji sequences (regional indicators paired into flags, the
// joiner, skin tones, the text and emoji presentation selectors).
bool width_varies(char32_t code_point, const utf8proc_property_t& property)
{
    switch (property.category) {
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        break;
    }
    switch (property.boundclass) {
    case UTF8PROC_BOUNDCLASS_V:
    case UTF8PROC_BOUNDCLASS_T:
    case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR:
    case UTF8PROC_BOUNDCLASS_ZWJ:
        return true;
    default:
        break;
    }
    return (code_point >= 0x1F3FB && code_point <= 0x1F3FF) || code_point == 0xFE0E ||
           code_point == 0xFE0F;
}

}  // namespace

int cell_width(char32_t code_point)
{
    const auto point = static_cast<utf8proc_int32_t>(code_point);
    const utf8proc_property_t& property = *utf8proc_get_property(point);
    if (property.category == UTF8PROC_CATEGORY_CC || property.category == UTF8PROC_CATEGORY_CS ||
        width_varies(code_point, property) || disputed(code_point)) {
        return -1;
    }
    return utf8proc_charwidth(point);
}
