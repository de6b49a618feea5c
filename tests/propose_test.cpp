/*
 * Checks the destination name proposed in place for a log's path, and the name the script modes
 * give a copy. propose_destination_name edits a PATH_CAPACITY buffer. It cuts the whole path at
 * its first dot, even a dot in a folder, and appends " (albinated).txt". When the result would not
 * fit, it leaves an empty string. One test fences the buffer with guard bytes to see that nothing
 * is written beyond it. batch_copy_name takes a file name alone and returns a string; the name is
 * cut at its first dot past the first character.
 */
#include "interactive/interactive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Both suites share this type; an empty expected means the proposal leaves nothing in the buffer.
struct ProposalCase {
    const char* name;
    std::string source;
    std::string expected;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const ProposalCase& c, std::ostream* out) { *out << c.name; }

class ProposeDestinationName : public testing::TestWithParam<ProposalCase> {};

TEST_P(ProposeDestinationName, CutsAtTheFirstDotAndAppendsTheSuffix)
{
    char path[PATH_CAPACITY];
    std::memset(path, 'x', sizeof path);  // what lies past the NUL must not matter
    // The source is copied with its NUL, so the function sees exactly that string with the 'x'
    // filler after it.
    std::memcpy(path, GetParam().source.c_str(), GetParam().source.size() + 1);
    propose_destination_name(path);
    EXPECT_EQ(std::string{path}, GetParam().expected);
}

// The suffix " (albinated).txt" is 16 characters, so a 239-character stem gives 255 characters
// plus NUL, 256 bytes; a 240-character stem would need 257.
const std::string stem_239(239, 'a');
const std::string stem_240(240, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, ProposeDestinationName,
    testing::Values(
        ProposalCase{"plain", "C:\\logs\\monday.txt", "C:\\logs\\monday (albinated).txt"},
        ProposalCase{"two_extensions", "C:\\logs\\monday.old.txt", "C:\\logs\\monday (albinated).txt"},
        ProposalCase{"dot_in_a_folder", "C:\\my.logs\\monday.txt", "C:\\my (albinated).txt"},
        ProposalCase{"no_dot", "C:\\logs\\monday", "C:\\logs\\monday (albinated).txt"},
        ProposalCase{"linux_path", "/home/ana/run.log", "/home/ana/run (albinated).txt"},
        ProposalCase{"dot_first", ".hidden", " (albinated).txt"},
        ProposalCase{"longest_that_fits", stem_239 + ".txt", stem_239 + " (albinated).txt"},
        ProposalCase{"longest_without_dot", stem_239, stem_239 + " (albinated).txt"},
        // One more character and the proposal would need 257: none is offered.
        ProposalCase{"too_long_gives_no_proposal", stem_240 + ".txt", ""},
        ProposalCase{"too_long_without_dot", stem_240, ""}),
    [](const testing::TestParamInfo<ProposalCase>& info) { return std::string{info.param.name}; });

TEST(ProposeDestinationNameLimits, NeverWritesPastTheBuffer)
{
    // The guard follows path in the same object, so a write past path's end would change the '#'
    // bytes checked below.
    struct Guarded {
        char path[PATH_CAPACITY];
        char guard[16];
    } buffer;
    std::memset(&buffer, '#', sizeof buffer);
    // PATH_CAPACITY - 5 'b's plus ".txt" fill the buffer to its last byte with the NUL. The
    // proposal would need the stem plus 16 plus NUL, 12 bytes more than the buffer holds, so none
    // is offered.
    const std::string source = std::string(PATH_CAPACITY - 1 - 4, 'b') + ".txt";
    std::memcpy(buffer.path, source.c_str(), source.size() + 1);
    propose_destination_name(buffer.path);
    EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(16, '#'));
    EXPECT_EQ(std::string{buffer.path}, "");
}

}  // namespace

// The modes for scripts name a copy after the log's file name alone: no dot
// in a folder, and no leading dot, cuts it.
class BatchCopyName : public testing::TestWithParam<ProposalCase> {};

TEST_P(BatchCopyName, CutsTheFileNameAtItsFirstDotPastTheFirstCharacter)
{
    EXPECT_EQ(batch_copy_name(GetParam().source), GetParam().expected);
}

// ".punto.log" keeps ".punto" because the dot at the first character is passed over and the next
// dot cuts; the 300-character stem is kept whole, since the result is a std::string.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCopyName,
    testing::Values(ProposalCase{"plain", "build.log", "build (albinated).txt"},
                    ProposalCase{"two_dots", "a.b.log", "a (albinated).txt"},
                    ProposalCase{"leading_dot", ".punto.log", ".punto (albinated).txt"},
                    ProposalCase{"leading_dot_only", ".oculta", ".oculta (albinated).txt"},
                    ProposalCase{"no_dot", "monday", "monday (albinated).txt"},
                    ProposalCase{"dash", "-", "- (albinated).txt"},
                    ProposalCase{"long", std::string(300, 'b') + ".log",
                                 std::string(300, 'b') + " (albinated).txt"}),
    [](const testing::TestParamInfo<ProposalCase>& info) { return std::string{info.param.name}; });
