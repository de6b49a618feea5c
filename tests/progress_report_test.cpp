// The conversion's progress reports: in order, at most one per chunk read,
// ending at the bytes it read, and without any effect on what it writes or
// traces.
#include "recolor/recolor.h"
#include "support/files.h"
#include "support/progress_recorder.h"
#include "support/reference.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t CHUNK = READ_CHUNK;
const std::string R = "\x1b[0m";

// A log of short lines with resets, `size` bytes long.
std::string log_of(std::size_t size)
{
    std::string log;
    for (int n = 0; log.size() < size; ++n) {
        log += "line " + std::to_string(n) + R + " done\r\n";
    }
    log.resize(size);
    return log;
}

struct SizeCase {
    const char* name;
    std::size_t size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class ProgressReports : public testing::TestWithParam<SizeCase> {};

TEST_P(ProgressReports, RiseChunkByChunkToTheSizeAndChangeNothing)
{
    const std::string source = log_of(GetParam().size);
    std::vector<std::string> expected_trace;
    const std::string expected = reference::convert(source, expected_trace);

    trace_recorder::reset();
    progress_recorder::reset();
    EXPECT_EQ(test_files::convert_bytes(source), expected);
    EXPECT_EQ(trace_recorder::strings(), expected_trace);

    const std::vector<std::uint64_t>& reports = progress_recorder::reports();
    const std::size_t chunks = (source.size() + CHUNK - 1) / CHUNK;
    EXPECT_LE(reports.size(), chunks);
    std::uint64_t before = 0;
    for (const std::uint64_t bytes : reports) {
        EXPECT_GT(bytes, before) << "reports must rise";
        EXPECT_LE(bytes - before, CHUNK) << "one report per chunk at most";
        before = bytes;
    }
    if (source.empty()) {
        EXPECT_TRUE(reports.empty());
    } else {
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), source.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressReports,
    testing::Values(SizeCase{"empty", 0}, SizeCase{"one_byte", 1},
                    SizeCase{"one_chunk_less_one", CHUNK - 1}, SizeCase{"one_chunk", CHUNK},
                    SizeCase{"one_chunk_and_a_byte", CHUNK + 1},
                    SizeCase{"several_chunks", 5 * CHUNK + 123}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string{info.param.name}; });

// A Ctrl-Z ends the conversion, and its progress with it: what follows the
// chunk that holds it is not reported, even where it is read to be counted.
TEST(ProgressReportsCtrlZ, StopAtTheChunkThatEndsTheLog)
{
    std::string source = log_of(4 * CHUNK);
    source[CHUNK + 10] = '\x1a';
    trace_recorder::reset(false);
    progress_recorder::reset();
    test_files::convert_bytes(source);
    EXPECT_EQ(progress_recorder::reports(), (std::vector<std::uint64_t>{CHUNK, 2 * CHUNK}));
}

}  // namespace
