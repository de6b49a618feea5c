// Random logs, converted by the real code and by the literal model: output
// and trace must agree byte for byte.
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

// Bytes and tokens that matter to the conversion, and a little plain text.
const std::vector<std::string> TOKENS = {
    "\x1b", "[", "0", "m", "3", "7", "\r", "\n", std::string(1, '\0'), "\x1a",
    "\x1b[0m", "\x1b[37m", "\x1b[0m", "\r\n", "a", "bc"};

std::string random_text(std::mt19937& random, std::size_t tokens, bool allow_ctrl_z)
{
    std::uniform_int_distribution<std::size_t> pick{0, TOKENS.size() - 1};
    std::string text;
    for (std::size_t i = 0; i < tokens; ++i) {
        const std::string& token = TOKENS[pick(random)];
        if (!allow_ctrl_z && token == "\x1a") {
            continue;
        }
        text += token;
    }
    return text;
}

TEST(Differential, RecolorLineMatchesTheLiteralModel)
{
    std::mt19937 random{20261211};
    std::uniform_int_distribution<std::size_t> length{0, 40};
    for (int round = 0; round < 20000; ++round) {
        std::string line = random_text(random, length(random), true);
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        std::string expected = line;
        std::vector<std::string> expected_trace;
        reference::recolor_line(expected, expected_trace);

        trace_recorder::reset();
        std::string actual = line;
        recolor_line(actual);
        ASSERT_EQ(actual, expected) << "round " << round;
        ASSERT_EQ(trace_recorder::strings(), expected_trace) << "round " << round;
    }
}

TEST(Differential, ConvertLogMatchesTheLiteralModel)
{
    std::mt19937 random{11122026};
    std::uniform_int_distribution<std::size_t> length{0, 200};
    for (int round = 0; round < 300; ++round) {
        const std::string source = random_text(random, length(random), round % 3 == 0);
        std::vector<std::string> expected_trace;
        const std::string expected = reference::convert(source, expected_trace);

        ASSERT_EQ(reference::convert(source), expected) << "round " << round;

        trace_recorder::reset();
        ASSERT_EQ(test_files::convert_bytes(source), expected) << "round " << round;
        ASSERT_EQ(trace_recorder::strings(), expected_trace) << "round " << round;
        trace_recorder::reset(false);  // streamed line by line instead
        ASSERT_EQ(test_files::convert_bytes(source), expected) << "round " << round << ", streamed";
    }
}

// Long random lines over several read chunks, streamed as they are when no
// one receives the trace, so that resets, CRs and CR LF pairs fall on chunk
// borders in every combination the tokens allow; read ahead, as a file is,
// and as needed, as a pipe is.
TEST(Differential, StreamedLongLinesMatchTheModel)
{
    std::mt19937 random{20261212};
    std::uniform_int_distribution<std::size_t> tokens{60000, 120000};
    for (int round = 0; round < 12; ++round) {
        std::string source = random_text(random, tokens(random), false);
        source.erase(std::remove(source.begin(), source.end(), '\n'), source.end());
        std::uniform_int_distribution<std::size_t> place{0, source.size()};
        for (int lf = 0; lf < round % 4; ++lf) {
            source.insert(place(random), 1, '\n');
        }
        const std::string expected = reference::convert(source);
        for (const bool ahead : {true, false}) {
            ConvertOptions options;
            options.read_ahead = ahead;
            trace_recorder::reset(false);
            ASSERT_EQ(test_files::convert_bytes(source, options), expected)
                << "round " << round << (ahead ? ", read ahead" : "");
        }
    }
}

}  // namespace
