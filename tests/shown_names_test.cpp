// How file names appear in the one-line messages: as they are, unless a
// control character would break the line or the terminal, and then in the
// shell's quoting, which pastes back into a shell as the same name.
#include "command_line/shown_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct NameCase {
    const char* label;
    std::string name;
    std::string shown;   // shown_name
    std::string quoted;  // quoted_name
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class ShownNames : public testing::TestWithParam<NameCase> {};

TEST_P(ShownNames, QuoteOnlyWhatWouldBreakTheLine)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(shown_name(c.name), c.shown);
    EXPECT_EQ(quoted_name(c.name), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNames,
    testing::Values(
        NameCase{"plain", "monday.txt", "monday.txt", "'monday.txt'"},
        NameCase{"spaces_and_accents", "otro día.log", "otro día.log", "'otro día.log'"},
        NameCase{"quote_without_control", "it's.log", "it's.log", "'it's.log'"},
        NameCase{"line_feed", "a\nb.log", "'a'$'\\n''b.log'", "'a'$'\\n''b.log'"},
        NameCase{"leading_and_trailing", "\tx\r", "$'\\t''x'$'\\r'", "$'\\t''x'$'\\r'"},
        NameCase{"run_of_controls", "a\n\n\x1b[0mb", "'a'$'\\n\\n\\033''[0mb'", "'a'$'\\n\\n\\033''[0mb'"},
        NameCase{"delete", std::string{"a\x7f"}, "'a'$'\\177'", "'a'$'\\177'"},
        NameCase{"quote_with_control", "it's\n", "'it'\\''s'$'\\n'", "'it'\\''s'$'\\n'"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string{info.param.label}; });

}  // namespace
