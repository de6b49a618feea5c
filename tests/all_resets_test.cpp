// White after every SGR sequence that leaves the foreground at the default
// colour: which sequences get it, that both ways of converting a line agree
// with the literal model, and that a log whose only reset is ESC[0m converts
// as it does without the option.
#include "recolor/recolor.h"
#include "support/files.h"
#include "support/reference.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string W = "\x1b[37m";
const std::string CRLF = "\r\n";
constexpr std::size_t CHUNK = READ_CHUNK;
const ConvertOptions ALL_RESETS{true, true};

// The line through recolor_line with the option, traced; then the same line
// as a log, streamed and held whole. The output line must be `expected`
// every time, and the trace the model's.
void expect_line(const std::string& line, const std::string& expected)
{
    std::string actual = line;
    trace_recorder::reset();
    recolor_line(actual, ALL_RESETS);
    EXPECT_EQ(actual, expected);
    std::string modelled = line;
    std::vector<std::string> model_trace;
    reference::recolor_line_all_resets(modelled, model_trace);
    EXPECT_EQ(modelled, expected) << "the model";
    EXPECT_EQ(trace_recorder::strings(), model_trace);

    trace_recorder::reset(false);
    EXPECT_EQ(test_files::convert_bytes(line, ALL_RESETS), W + expected + CRLF) << "streamed";
    trace_recorder::reset(true);
    EXPECT_EQ(test_files::convert_bytes(line, ALL_RESETS), W + expected + CRLF) << "held whole";
}

struct SequenceCase {
    std::string name;
    std::string sequence;
    bool white_follows;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class AllResetsSequence : public testing::TestWithParam<SequenceCase> {};

// Each sequence stands between two words; white follows it or nothing does.
// A short line is read a byte at a time; one with room behind the sequence
// takes the fast way, in blocks: both must judge it the same.
TEST_P(AllResetsSequence, WhiteFollowsOnlyWhenTheForegroundIsLeftAtTheDefault)
{
    const SequenceCase& c = GetParam();
    for (const std::string& rest : {std::string{}, std::string(60, 'x')}) {
        SCOPED_TRACE(rest.empty() ? "short line" : "long line");
        const std::string line = "a" + c.sequence + "b" + rest;
        expect_line(line, "a" + c.sequence + (c.white_follows ? W : "") + "b" + rest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllResetsSequence,
    testing::Values(
        SequenceCase{"full_reset", "\x1b[0m", true},
        SequenceCase{"empty_list", "\x1b[m", true},
        SequenceCase{"double_zero", "\x1b[00m", true},
        SequenceCase{"reset_then_bold", "\x1b[0;1m", true},
        SequenceCase{"bold_then_reset", "\x1b[1;0m", true},
        SequenceCase{"default_foreground", "\x1b[39m", true},
        SequenceCase{"reset_then_default_foreground", "\x1b[0;39m", true},
        SequenceCase{"empty_field", "\x1b[1;m", true},
        SequenceCase{"red_then_reset", "\x1b[31;0m", true},
        SequenceCase{"colour_then_default", "\x1b[38;5;9;39m", true},
        SequenceCase{"colon_colour_then_reset", "\x1b[38:5:9;0m", true},
        SequenceCase{"background_kept_foreground_reset", "\x1b[0;48;5;0m", true},
        SequenceCase{"colour_cut_short", "\x1b[0;38;5m", true},
        SequenceCase{"reset_then_red", "\x1b[0;31m", false},
        SequenceCase{"bright_red_after_reset", "\x1b[0;91m", false},
        SequenceCase{"indexed_black", "\x1b[38;5;0m", false},
        SequenceCase{"true_colour_black", "\x1b[38;2;0;0;0m", false},
        SequenceCase{"colon_indexed_black", "\x1b[38:5:0m", false},
        SequenceCase{"colon_true_colour_black", "\x1b[38:2::0:0:0m", false},
        SequenceCase{"indexed_background_black", "\x1b[48;5;0m", false},
        SequenceCase{"underline_colour_black", "\x1b[58;2;0;0;0m", false},
        SequenceCase{"reset_then_indexed_black", "\x1b[0;38;5;0m", false},
        SequenceCase{"bold_only", "\x1b[1m", false},
        SequenceCase{"white", "\x1b[37m", false},
        SequenceCase{"private_marker", "\x1b[?0m", false},
        SequenceCase{"other_private_marker", "\x1b[>m", false},
        SequenceCase{"erase_line", "\x1b[0K", false},
        SequenceCase{"intermediate_byte", "\x1b[0 m", false},
        SequenceCase{"no_bracket", "\x1b" "0m", false},
        SequenceCase{"nul_inside", "\x1b[\0m"s, false},
        SequenceCase{"longest_list", "\x1b[" + std::string(256, '0') + "m", true},
        SequenceCase{"list_one_byte_too_long", "\x1b[" + std::string(257, '0') + "m", false},
        SequenceCase{"colon_true_colour", "\x1b[38:2:1:2:3m", false},
        SequenceCase{"colon_true_colour_with_space_id", "\x1b[38:2::1:2:3m", false},
        SequenceCase{"colon_indexed", "\x1b[38:5:9m", false},
        SequenceCase{"reset_then_colon_true_colour", "\x1b[0;38:2:1:2:3m", false},
        SequenceCase{"reset_then_colon_true_colour_with_space_id", "\x1b[0;38:2::1:2:3m", false},
        SequenceCase{"reset_then_colon_indexed", "\x1b[0;38:5:9m", false},
        SequenceCase{"two_to_the_32", "\x1b[4294967296m", false},
        SequenceCase{"twenty_nines", "\x1b[99999999999999999999m", false},
        SequenceCase{"reset_then_two_to_the_32", "\x1b[0;4294967296m", true},
        SequenceCase{"two_to_the_32_plus_39", "\x1b[4294967335m", false}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// Every bright foreground, alone and behind a reset, sets the colour.
std::vector<SequenceCase> bright_foregrounds()
{
    std::vector<SequenceCase> cases;
    for (int code = 90; code <= 97; ++code) {
        const std::string number = std::to_string(code);
        cases.push_back({"bright_" + number, "\x1b[" + number + "m", false});
        cases.push_back({"reset_then_bright_" + number, "\x1b[0;" + number + "m", false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Bright, AllResetsSequence, testing::ValuesIn(bright_foregrounds()),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// Lines holding several sequences, some unfinished or broken by another.
TEST(AllResetsLine, EverySequenceIsJudgedOnItsOwn)
{
    struct Case {
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\x1b[m\x1b[39m", "\x1b[m" + W + "\x1b[39m" + W},
        {"\x1b[\x1b[m", "\x1b[\x1b[m" + W},
        {"\x1b[1\x1b[0;1m", "\x1b[1\x1b[0;1m" + W},
        {"x\x1b[", "x\x1b["},
        {"x\x1b[0", "x\x1b[0"},
        {"x\x1b[0;", "x\x1b[0;"},
        {"\x1b[0\rm\x1b[m", "\x1b[0\rm\x1b[m" + W},
        {"a\x1b[0m" + W + "b", "a\x1b[0m" + W + W + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        expect_line(c.line, c.expected);
    }
}

// A sequence cut by a line end is two broken pieces.
TEST(AllResetsLog, SequenceCutByALineEndIsLeftAlone)
{
    for (const std::string& end : {"\n"s, "\r\n"s}) {
        for (const bool wanted : {false, true}) {
            trace_recorder::reset(wanted);
            EXPECT_EQ(test_files::convert_bytes("\x1b[" + end + "0m\x1b[0" + end + "m", ALL_RESETS),
                      W + "\x1b[" + CRLF + W + "0m\x1b[0" + CRLF + W + "m" + CRLF);
        }
    }
}

// A list of 100 KB, over chunk borders, is malformed: nothing follows it,
// while a reset behind it still gets its white.
TEST(AllResetsLog, HundredKilobyteListPassesThrough)
{
    std::string list;
    while (list.size() < 100000) {
        list += "0;";
    }
    const std::string source = "a\x1b[" + list + "m b\x1b[mc";
    const std::string expected = W + "a\x1b[" + list + "m b\x1b[m" + W + "c" + CRLF;
    for (const bool wanted : {false, true}) {
        trace_recorder::reset(wanted);
        ConvertReport report;
        EXPECT_EQ(test_files::convert_bytes(source, ALL_RESETS, &report), expected);
        EXPECT_EQ(report.whites_added, 1u);
    }
}

// A sequence put at every place around the border of the first read chunk,
// so that the chunk ends before it, inside it and behind it. Streamed or
// held whole, the output is the model's; so is the trace when it is wanted.
TEST(AllResetsLog, SequencesAcrossTheChunkBorderMatchTheModel)
{
    const std::vector<std::string> patterns = {
        "\x1b[m",
        "\x1b[1;0m",
        "\x1b[0;38;5;0m",
        "\x1b[38;2;1;2;3;39m",
        "\x1b[" + std::string(250, '0') + ";m",
        "\x1b[" + std::string(300, '1') + ";0m",
        "\x1b[0\r\n",
        "\x1b[0\rm",
        "\x1b[\x1b[m\r",
    };
    for (const std::string& pattern : patterns) {
        for (std::size_t start = CHUNK - pattern.size() - 1; start <= CHUNK + 1; ++start) {
            const std::string source = std::string(start, 'x') + pattern + "y\x1b[0mz\nlast\x1b[";
            std::vector<std::string> expected_trace;
            const std::string expected = reference::convert_all_resets(source, expected_trace);
            trace_recorder::reset(false);
            ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), expected)
                << "streamed, pattern of " << pattern.size() << " bytes at " << start;
            trace_recorder::reset(true);
            ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), expected)
                << "held whole, pattern of " << pattern.size() << " bytes at " << start;
            ASSERT_TRUE(trace_recorder::strings() == expected_trace)
                << "trace, pattern of " << pattern.size() << " bytes at " << start;
        }
    }
}

// Bytes and tokens that make, break and combine SGR sequences.
const std::vector<std::string> SGR_TOKENS = {
    "\x1b", "[", "m", "0", "00", "1", "2", "5", ";", ":", "31", "37", "38", "39", "48", "58",
    "?", "K", " ", "\r", "\n", "\r\n", std::string(1, '\0'), "\x1a", "\x1b[", "\x1b[m",
    "\x1b[0m", "\x1b[38;5;", "a", "bc"};

std::string random_log(std::mt19937& random, std::size_t tokens, const std::vector<std::string>& from)
{
    std::uniform_int_distribution<std::size_t> pick{0, from.size() - 1};
    std::string text;
    for (std::size_t i = 0; i < tokens; ++i) {
        text += from[pick(random)];
    }
    return text;
}

TEST(AllResetsDifferential, RandomLogsMatchTheLiteralModel)
{
    std::mt19937 random{20261216};
    std::uniform_int_distribution<std::size_t> length{0, 120};
    for (int round = 0; round < 3000; ++round) {
        const std::string source = random_log(random, length(random), SGR_TOKENS);
        std::vector<std::string> expected_trace;
        const std::string expected = reference::convert_all_resets(source, expected_trace);
        ASSERT_EQ(reference::convert_all_resets(source), expected) << "round " << round;

        trace_recorder::reset();
        ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), expected) << "round " << round;
        ASSERT_EQ(trace_recorder::strings(), expected_trace) << "round " << round;
        trace_recorder::reset(false);
        ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), expected)
            << "round " << round << ", streamed";
    }
}

// Long lines over several chunks, streamed, so that sequences fall on chunk
// borders at every place the tokens allow.
TEST(AllResetsDifferential, StreamedLongLinesMatchTheModel)
{
    std::mt19937 random{16122026};
    std::uniform_int_distribution<std::size_t> tokens{60000, 120000};
    for (int round = 0; round < 8; ++round) {
        std::string source = random_log(random, tokens(random), SGR_TOKENS);
        source.erase(std::remove(source.begin(), source.end(), '\x1a'), source.end());
        source.erase(std::remove(source.begin(), source.end(), '\n'), source.end());
        trace_recorder::reset(false);
        ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), reference::convert_all_resets(source))
            << "round " << round;
    }
}

// Logs whose only sequence that leaves the foreground at the default is
// ESC[0m: the option changes nothing, output and trace alike.
TEST(AllResetsDefault, OnlyFullResetsConvertTheSameWithAndWithoutTheOption)
{
    const std::vector<std::string> tokens = {
        "\x1b[0m", "\x1b[31m", "\x1b[1;32m", "\x1b[38;5;0m", "\x1b[48;5;0m", "\x1b[?25l",
        "\x1b[K",  "\x1b[0",   "\x1b[",      "\r",          "\n",          "\r\n", "text "};
    std::mt19937 random{1612};
    std::uniform_int_distribution<std::size_t> length{0, 200};
    std::vector<std::string> logs = {
        "\x1b[1m[build]\x1b[0m compiling\r\n\x1b[32m  ok\x1b[0m  a.cpp\n"
        "progress \x1b[32m[#   ]\x1b[0m 25%\r\x1b[32m[##  ]\x1b[0m 50%\n"
        "\x1b[1;31mdone with errors\x1b[0m\n"};
    for (int round = 0; round < 200; ++round) {
        logs.push_back(random_log(random, length(random), tokens));
    }
    for (const std::string& source : logs) {
        for (const bool wanted : {true, false}) {
            trace_recorder::reset(wanted);
            const std::string plain = test_files::convert_bytes(source);
            const std::vector<std::string> plain_trace = trace_recorder::strings();
            trace_recorder::reset(wanted);
            ASSERT_EQ(test_files::convert_bytes(source, ALL_RESETS), plain) << source;
            ASSERT_EQ(trace_recorder::strings(), plain_trace) << source;
        }
    }
}

// What the report counts: the lines written, and the white codes put behind
// resets (not the one that starts each line), the same either way.
TEST(ConvertReportCounts, LinesAndWhitesAddedEitherWay)
{
    struct Case {
        std::string source;
        bool all_resets;
        std::uint64_t lines;
        std::uint64_t whites;
    };
    const std::string long_line = std::string(CHUNK - 2, 'x') + "\x1b[0m\x1b[m";
    const std::vector<Case> cases = {
        {"", false, 1, 0},
        {"a\x1b[0mb\n\x1b[m\n", false, 3, 1},
        {"a\x1b[0mb\n\x1b[m\n", true, 3, 2},
        {"\x1b[0m\x1b[0m\r\nx\x1a\x1b[0m\n", false, 2, 2},
        {long_line, false, 1, 1},
        {long_line, true, 1, 2},
    };
    for (const Case& c : cases) {
        for (const bool wanted : {false, true}) {
            SCOPED_TRACE(c.source.substr(0, 40) + (wanted ? ", held whole" : ", streamed"));
            trace_recorder::reset(wanted);
            ConvertReport report;
            test_files::convert_bytes(c.source, ConvertOptions{c.all_resets, true}, &report);
            EXPECT_EQ(report.lines, c.lines);
            EXPECT_EQ(report.whites_added, c.whites);
        }
    }
}

}  // namespace
