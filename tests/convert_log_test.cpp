#include "recolor/recolor.h"
#include "support/files.h"
#include "support/reference.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string R = "\x1b[0m";
const std::string W = "\x1b[37m";

struct LogCase {
    const char* name;
    std::string source;
    std::string expected;
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class ConvertLog : public testing::TestWithParam<LogCase> {};

TEST_P(ConvertLog, WritesTheExpectedBytes)
{
    trace_recorder::reset();
    EXPECT_EQ(test_files::convert_bytes(GetParam().source), GetParam().expected);
    EXPECT_EQ(trace_recorder::finishes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLog,
    testing::Values(
        LogCase{"empty_source_gives_one_line", "", W + "\r\n"},
        LogCase{"final_line_end_gives_an_extra_line", "A\nB\n", W + "A\r\n" + W + "B\r\n" + W + "\r\n"},
        LogCase{"no_final_line_end", "A\nB", W + "A\r\n" + W + "B\r\n"},
        LogCase{"crlf_reads_as_lf", "A\r\n", W + "A\r\n" + W + "\r\n"},
        LogCase{"lone_cr_stays_in_the_line", "A\rB\n", W + "A\rB\r\n" + W + "\r\n"},
        LogCase{"cr_cr_lf_keeps_one_cr", "A\r\r\n", W + "A\r\r\n" + W + "\r\n"},
        LogCase{"cr_at_the_very_end", "A\r", W + "A\r\r\n"},
        LogCase{"ctrl_z_ends_the_input", "A\nB\x1a" "C\nD\n", W + "A\r\n" + W + "B\r\n"},
        LogCase{"ctrl_z_after_a_line_end", "A\n\x1a" "B", W + "A\r\n" + W + "\r\n"},
        LogCase{"ctrl_z_first", "\x1a" "A\n", W + "\r\n"},
        LogCase{"reset_line", R + "\n", W + R + W + "\r\n" + W + "\r\n"},
        LogCase{"nul_carried_through", "a\0b\n"s, W + "a\0b\r\n"s + W + "\r\n"},
        LogCase{"resets_on_several_lines", "x" + R + "y\r\n" + R,
                W + "x" + R + W + "y\r\n" + W + R + W + "\r\n"}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string{info.param.name}; });

// The reader works in chunks; line ends and CR LF pairs that straddle a chunk
// border must read as they would anywhere else.
TEST(ConvertLogChunks, LinesAcrossChunkBordersReadWhole)
{
    const std::size_t chunk = READ_CHUNK;
    for (const std::size_t first : {chunk - 2, chunk - 1, chunk, chunk + 1}) {
        const std::string long_line(first, 'x');
        const std::string source = long_line + "\r\n" + R + "\n";
        trace_recorder::reset(false);
        EXPECT_EQ(test_files::convert_bytes(source),
                  W + long_line + "\r\n" + W + R + W + "\r\n" + W + "\r\n")
            << "first line of " << first << " bytes";
    }
}

// A debugger that comes while a log is converted: the bytes do not change,
// and from some line on the trace shows each line whole, as it would have
// from the start (the end of the full trace, cut between lines).
TEST(ConvertLogChunks, ATraceWantedPartWayGetsTheLinesFromThenOn)
{
    std::string source;
    for (int line = 0; source.size() < 3 * READ_CHUNK; ++line) {
        source += "line " + std::to_string(line) + R + " done\n";
    }
    std::vector<std::string> full;
    const std::string expected = reference::convert(source, full);
    trace_recorder::want_after(1);
    EXPECT_EQ(test_files::convert_bytes(source), expected);
    const std::vector<std::string>& got = trace_recorder::strings();
    const std::size_t per_line = 5;  // one reset a line
    ASSERT_FALSE(got.empty());
    ASSERT_LT(got.size(), full.size());
    EXPECT_EQ(got.size() % per_line, 0U);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), full.end() - static_cast<std::ptrdiff_t>(got.size())));
}

// A Ctrl-Z deep in the log, at or near a chunk border, ends it there too.
TEST(ConvertLogChunks, CtrlZBeyondTheFirstChunkEndsTheLog)
{
    const std::size_t chunk = READ_CHUNK;
    for (const std::size_t at : {chunk - 1, chunk, chunk + 1, 2 * chunk + 5}) {
        const std::string before = std::string(at - 2, 'x') + "\r\n";
        const std::string source = before + "\x1a" + R + "\nafter\n";
        trace_recorder::reset(false);
        EXPECT_EQ(test_files::convert_bytes(source), W + std::string(at - 2, 'x') + "\r\n" + W + "\r\n")
            << "Ctrl-Z at " << at;
    }
}

// Where the conversion changes path: the input comes in chunks of 64 KiB,
// the output goes out in frames of as much, and short lines once went out in
// frames of 4 KiB. Each is a position in the log and, with nothing before the
// line, a line length too.
constexpr std::size_t CHUNK = READ_CHUNK;
constexpr std::size_t BORDERS[] = {4096 - 7, 4096, CHUNK - 7, CHUNK, 2 * CHUNK};

struct BorderCase {
    const char* name;
    std::string pattern;
    bool ends_the_log;  // nothing follows the pattern
};

void PrintTo(const BorderCase& c, std::ostream* out) { *out << c.name; }

class ConvertLogBorders : public testing::TestWithParam<BorderCase> {};

// A long line holds the pattern with a border just before it, between each
// two of its bytes, and just behind it; the line comes first in the log or
// after a short one. Streamed (no trace wanted) or held whole (trace wanted),
// read ahead or as needed, the output is the model's; so is the trace when
// it is wanted.
TEST_P(ConvertLogBorders, EitherWayTheOutputIsTheModels)
{
    const BorderCase& c = GetParam();
    const std::string tail = c.ends_the_log ? "" : "y" + R + "z\nlast";
    for (const std::string& head : {""s, "short" + R + "\r\n"}) {
        for (const std::size_t border : BORDERS) {
            for (std::size_t start = border - c.pattern.size() - 1; start <= border + 1; ++start) {
                const std::string source = head + std::string(start - head.size(), 'x') + c.pattern + tail;
                std::vector<std::string> expected_trace;
                const std::string expected = reference::convert(source, expected_trace);
                for (const bool ahead : {true, false}) {
                    ConvertOptions options;
                    options.read_ahead = ahead;
                    const std::string where = ", head " + std::to_string(head.size()) +
                                              ", pattern at " + std::to_string(start) +
                                              (ahead ? ", read ahead" : "");
                    trace_recorder::reset(false);
                    ASSERT_EQ(test_files::convert_bytes(source, options), expected) << "streamed" << where;
                    EXPECT_TRUE(trace_recorder::strings().empty());
                    trace_recorder::reset(true);
                    ASSERT_EQ(test_files::convert_bytes(source, options), expected) << "held whole" << where;
                    ASSERT_TRUE(trace_recorder::strings() == expected_trace) << "trace" << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLogBorders,
    testing::Values(
        BorderCase{"reset", R, false},
        BorderCase{"adjacent_resets", R + R + R, false},
        BorderCase{"reset_before_crlf", R + "\r\n", false},
        BorderCase{"lf", "\n", false},
        BorderCase{"crlf", "\r\n", false},
        BorderCase{"cr_cr_lf", "\r\r\n", false},
        BorderCase{"lone_cr", "\rX", false},
        BorderCase{"cr_before_a_reset", "\r" + R, false},
        BorderCase{"cr_inside_a_reset", "\x1b[0\rm", false},
        BorderCase{"incomplete_reset_before_crlf", "\x1b[0\r\n", false},
        BorderCase{"escape_twice", "\x1b[\x1b[0m", false},
        BorderCase{"nul_inside_a_reset", "\x1b[\0" "0m"s, false},
        BorderCase{"ctrl_z_inside_a_reset", "\x1b[0\x1am", false},
        BorderCase{"ctrl_z_after_a_cr", "\r\x1a\n", false},
        BorderCase{"reset_at_the_end", R, true},
        BorderCase{"incomplete_reset_at_the_end", "\x1b[0", true},
        BorderCase{"cr_at_the_end", "\r", true}),
    [](const testing::TestParamInfo<BorderCase>& info) { return std::string{info.param.name}; });

// A line of nothing but resets over several chunks, cut at every place
// within a reset. Streamed, so that no trace of it is kept.
TEST(ConvertLogLongLines, AdjacentResetsStreamExactly)
{
    std::string resets;
    for (std::size_t i = 0; i < 2 * CHUNK / R.size() + 10; ++i) {
        resets += R;
    }
    for (const std::string& lead : {""s, "x"s, "xx"s, "xxx"s}) {
        const std::string source = lead + resets + "\r\n" + R;
        trace_recorder::reset(false);
        ASSERT_EQ(test_files::convert_bytes(source), reference::convert(source))
            << lead.size() << " bytes before the resets";
    }
}

// Every line is on disk before the next one is read.
TEST(ConvertLogFlush, EachLineReachesTheFileBeforeTheNextRead)
{
    const std::string folder = test_files::scratch_folder();
    const std::string out_path = folder + "/out.log";
    test_files::write(folder + "/in.log", "first\nsecond\n");
    std::FILE* in = std::fopen((folder + "/in.log").c_str(), "rb");
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);  // a buffer that would hold it all
    trace_recorder::reset(false);
    convert_log(in, out);
    EXPECT_EQ(test_files::read(out_path), W + "first\r\n" + W + "second\r\n" + W + "\r\n");
    std::fclose(out);
    std::fclose(in);
}

// What a reader of the output has when the conversion reads again, as from
// a pipe that gives one line at a time. A stream gets every line converted
// so far before each read, which may wait; a file only large blocks, so
// nothing of a short log before its end. Both with the lines held whole for
// the trace and streamed.
struct WriteRuleCase {
    const char* name;
    bool push_before_read;
    bool traced;
};

void PrintTo(const WriteRuleCase& c, std::ostream* out) { *out << c.name; }

class ConvertLogWrites : public testing::TestWithParam<WriteRuleCase> {};

const std::vector<std::string> PIPE_LINES = {"first" + R + "\n", "second\r\n"};
std::size_t pipe_reads = 0;
std::string pipe_out_path;
std::vector<std::string> seen_at_read;  // the output file at each read

std::size_t one_line_at_a_time(std::FILE*, char* buffer, std::size_t size)
{
    seen_at_read.push_back(test_files::read(pipe_out_path));
    if (pipe_reads == PIPE_LINES.size()) {
        return 0;
    }
    const std::string& line = PIPE_LINES[pipe_reads++];
    EXPECT_LE(line.size(), size);
    line.copy(buffer, line.size());
    return line.size();
}

TEST_P(ConvertLogWrites, ReachTheOutputBeforeEachReadOnlyForAStream)
{
    const WriteRuleCase& c = GetParam();
    pipe_out_path = test_files::scratch_folder() + "/out.log";
    pipe_reads = 0;
    seen_at_read.clear();
    std::FILE* out = std::fopen(pipe_out_path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);  // a buffer that would hold it all
    ConvertOptions options;
    options.push_before_read = c.push_before_read;
    options.read_some = one_line_at_a_time;
    options.read_ahead = false;
    trace_recorder::reset(c.traced);
    convert_log(stdin, out, options);  // read only through one_line_at_a_time
    std::fclose(out);
    const std::string first = W + "first" + R + W + "\r\n";
    const std::string second = W + "second\r\n";
    ASSERT_EQ(seen_at_read.size(), 3u);
    for (std::size_t read = 1; read < seen_at_read.size(); ++read) {
        const std::string& seen = seen_at_read[read];
        if (c.push_before_read) {
            EXPECT_EQ(seen.substr(0, first.size()), first) << "at read " << read;
            EXPECT_EQ(read == 2, seen.substr(first.size(), second.size()) == second) << "at read " << read;
        } else {
            EXPECT_EQ(seen, "") << "at read " << read;
        }
    }
    EXPECT_EQ(test_files::read(pipe_out_path), first + second + W + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLogWrites,
    testing::Values(WriteRuleCase{"stream", true, false}, WriteRuleCase{"file", false, false},
                    WriteRuleCase{"stream_traced", true, true},
                    WriteRuleCase{"file_traced", false, true}),
    [](const testing::TestParamInfo<WriteRuleCase>& info) { return std::string{info.param.name}; });

// A failing output is not looked at: the whole input is still read.
TEST(ConvertLogFailures, UnwritableOutputStillReadsTheWholeInput)
{
    const std::string folder = test_files::scratch_folder();
    test_files::write(folder + "/in.log", "a" + R + "\nb\n");
    std::FILE* in = std::fopen((folder + "/in.log").c_str(), "rb");
    std::FILE* out = std::fopen((folder + "/in.log").c_str(), "rb");  // not open for writing
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    trace_recorder::reset();
    convert_log(in, out);
    EXPECT_NE(std::feof(in), 0);
    EXPECT_NE(std::ferror(out), 0);
    EXPECT_EQ(trace_recorder::strings().size(), 5u);
    std::fclose(out);
    std::fclose(in);
}

// Reads begun so far by read_slowly_ahead(). Every read after the first is
// a read-ahead on the I/O thread, slowed so that it is still under way when
// the conversion fails.
std::atomic<int> reads_begun{0};

std::size_t read_slowly_ahead(std::FILE* in, char* buffer, std::size_t size)
{
    if (reads_begun.fetch_add(1) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::fread(buffer, 1, size, in);
}

// Memory runs out for a trace while the next chunk is being read ahead: the
// conversion must wait for that read before it frees the chunk it reads
// into (AddressSanitizer sees a use after free otherwise).
TEST(ConvertLogFailures, RunningOutOfMemoryWaitsForTheReadUnderWay)
{
    const std::string folder = test_files::scratch_folder();
    test_files::write(folder + "/in.log", "a" + R + "\n" + std::string(3 * READ_CHUNK, 'x') + "\n");
    std::FILE* in = std::fopen((folder + "/in.log").c_str(), "rb");
    std::FILE* out = std::fopen((folder + "/out.txt").c_str(), "wb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    reads_begun = 0;
    trace_recorder::reset();
    trace_recorder::fail_next_trace([] {
        while (reads_begun.load() < 2) {  // the read-ahead has begun
            std::this_thread::yield();
        }
    });
    ConvertOptions options;
    options.read_some = read_slowly_ahead;
    options.push_before_read = false;
    EXPECT_THROW(convert_log(in, out, options), std::bad_alloc);
    EXPECT_EQ(trace_recorder::finishes(), 1);
    std::fclose(out);
    std::fclose(in);
}

// What the report says of a Ctrl-Z: where it stood and how many bytes behind
// it were left out, which takes reading on past it to the end of the log. A
// Ctrl-Z as the very last byte, as old editors end a file, cuts nothing.
struct CtrlZCase {
    const char* name;
    std::string source;
    bool cut;
    std::uint64_t offset;
    std::uint64_t after;
};

void PrintTo(const CtrlZCase& c, std::ostream* out) { *out << c.name; }

class ConvertLogCtrlZReport : public testing::TestWithParam<CtrlZCase> {};

ConvertReport convert_for_report(const std::string& source, const ConvertOptions& options)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    EXPECT_NE(in, nullptr);
    EXPECT_NE(out, nullptr);
    std::fwrite(source.data(), 1, source.size(), in);
    std::rewind(in);
    const ConvertReport report = convert_log(in, out, options);
    std::fclose(out);
    std::fclose(in);
    return report;
}

// With --collapse or --all-resets, a file is read further ahead.
TEST_P(ConvertLogCtrlZReport, SaysWhereItCutTheLog)
{
    const CtrlZCase& c = GetParam();
    for (const char* const mode : {"default", "--collapse", "--all-resets"}) {
        trace_recorder::reset(false);
        ConvertOptions options;
        options.collapse = std::string_view(mode) == "--collapse";
        options.all_resets = std::string_view(mode) == "--all-resets";
        const ConvertReport report = convert_for_report(c.source, options);
        EXPECT_EQ(report.cut_by_ctrl_z, c.cut) << mode;
        EXPECT_EQ(report.ctrl_z_offset, c.offset) << mode;
        EXPECT_EQ(report.bytes_after_ctrl_z, c.after) << mode;
    }
}

constexpr std::size_t CHUNK_BYTES = READ_CHUNK;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLogCtrlZReport,
    testing::Values(
        CtrlZCase{"none", "A\nB\n", false, 0, 0},
        CtrlZCase{"empty_log", "", false, 0, 0},
        CtrlZCase{"in_the_middle", "A\nB\x1a" "C\nD\n", true, 3, 4},
        CtrlZCase{"first_byte", "\x1a" "A", true, 0, 1},
        CtrlZCase{"last_byte", "A\nB\n\x1a", false, 0, 0},
        CtrlZCase{"only_byte", "\x1a", false, 0, 0},
        CtrlZCase{"two_at_the_end", "A\x1a\x1a", true, 1, 1},
        CtrlZCase{"another_behind_it", "A\x1a" "B\x1a" "C", true, 1, 3},
        CtrlZCase{"last_of_a_chunk_with_more_behind",
                  std::string(CHUNK_BYTES - 1, 'x') + "\x1a" + std::string(10, 'y'), true,
                  CHUNK_BYTES - 1, 10},
        CtrlZCase{"first_of_the_second_chunk",
                  std::string(CHUNK_BYTES, 'x') + "\x1a" + std::string(3 * CHUNK_BYTES, 'y'), true,
                  CHUNK_BYTES, 3 * CHUNK_BYTES},
        CtrlZCase{"first_of_a_chunk_read_well_ahead",
                  std::string(4 * CHUNK_BYTES, 'x') + "\x1a" + std::string(3 * CHUNK_BYTES, 'y'),
                  true, 4 * CHUNK_BYTES, 3 * CHUNK_BYTES},
        CtrlZCase{"first_of_a_chunk_read_further_ahead",
                  std::string(6 * CHUNK_BYTES, 'x') + "\x1a" + std::string(3 * CHUNK_BYTES, 'y'),
                  true, 6 * CHUNK_BYTES, 3 * CHUNK_BYTES},
        CtrlZCase{"last_byte_of_a_long_log", std::string(3 * CHUNK_BYTES, 'x') + "\x1a", false, 0, 0}),
    [](const testing::TestParamInfo<CtrlZCase>& info) { return std::string{info.param.name}; });

// A stream is not read past a Ctrl-Z, since a pipe may never end: the
// report says where it stood and that what followed was not counted, even
// when the Ctrl-Z was its last byte, as nothing tells.
const std::string* stream_bytes = nullptr;
int stream_reads = 0;

std::size_t read_stream_once(std::FILE*, char* buffer, std::size_t size)
{
    if (stream_reads++ > 0) {
        return 0;
    }
    EXPECT_LE(stream_bytes->size(), size);
    return stream_bytes->copy(buffer, size);
}

TEST(ConvertLogCtrlZStream, StopsReadingAtTheCtrlZ)
{
    for (const std::string& source : {"A\nB\x1a" "C\n"s, "A\x1a"s}) {
        stream_bytes = &source;
        stream_reads = 0;
        ConvertOptions options;
        options.read_some = read_stream_once;
        options.read_ahead = false;
        options.count_after_ctrl_z = false;
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        trace_recorder::reset(false);
        const ConvertReport report = convert_log(stdin, out, options);
        std::fclose(out);
        EXPECT_EQ(stream_reads, 1) << "read on past the Ctrl-Z";
        EXPECT_TRUE(report.cut_by_ctrl_z);
        EXPECT_FALSE(report.ctrl_z_rest_counted);
        EXPECT_EQ(report.ctrl_z_offset, source.find('\x1a'));
        EXPECT_EQ(report.bytes_after_ctrl_z, 0u);
    }
}

}  // namespace
