// The Linux trace channel: standard error, byte for byte, unless it is a
// terminal or a socket. Each conversion runs in a child process whose standard error
// the test chooses, so each one starts with a channel of its own.
#include "recolor/recolor.h"
#include "recolor/trace_channel.h"
#include "support/files.h"
#include "support/reference.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string R = "\x1b[0m";

// Converts `source` in a child whose standard error is `trace_fd`; returns
// the converted bytes, or a note of what went wrong.
std::string convert_in_child(const std::string& source, int trace_fd)
{
    const std::string folder = test_files::scratch_folder();
    const std::string in_path = folder + "/in.log";
    const std::string out_path = folder + "/out.log";
    test_files::write(in_path, source);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        dup2(trace_fd, STDERR_FILENO);
        std::FILE* in = std::fopen(in_path.c_str(), "rb");
        std::FILE* out = std::fopen(out_path.c_str(), "wb");
        if (in == nullptr || out == nullptr) {
            _exit(2);
        }
        convert_log(in, out);
        _exit(std::fclose(out) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed";
    }
    return test_files::read(out_path);
}

std::string expected_trace(const std::string& source, std::string& converted)
{
    std::vector<std::string> strings;
    converted = reference::convert(source, strings);
    std::string joined;
    for (const std::string& text : strings) {
        joined += text;
    }
    return joined;
}

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

struct SinkCase {
    const char* name;
    std::string source;
};

void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class TraceSink : public testing::TestWithParam<SinkCase> {};

TEST_P(TraceSink, WritesEveryTraceStringToStandardErrorExactly)
{
    const std::string folder = test_files::scratch_folder();
    const std::string trace_path = folder + "/trace";
    const int trace_fd = open(trace_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(trace_fd, 0);
    const std::string converted = convert_in_child(GetParam().source, trace_fd);
    close(trace_fd);

    std::string expected_output;
    const std::string expected = expected_trace(GetParam().source, expected_output);
    EXPECT_EQ(converted, expected_output);
    const std::string trace = test_files::read(trace_path);
    ASSERT_EQ(trace.size(), expected.size());
    EXPECT_TRUE(trace == expected);
}

const std::string LONG_TEXT(3000, 'x');  // long enough to be sent by reference

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceSink,
    testing::Values(
        SinkCase{"short_lines", repeat("a" + R + "b" + R + "c\n", 500)},
        SinkCase{"no_resets_no_trace", "plain\nlines\n"},
        SinkCase{"long_line", LONG_TEXT + R + LONG_TEXT + R + "\n" + "short" + R + "\n"},
        // More pieces than one writev takes, in a single line.
        SinkCase{"many_resets_in_a_long_line", LONG_TEXT + repeat("step" + R, 400) + "\n"},
        SinkCase{"nul_in_a_long_line", LONG_TEXT + R + std::string(1, '\0') + LONG_TEXT + R},
        // More than a buffer of small pieces, spanning many lines.
        SinkCase{"trace_beyond_one_buffer", repeat("0123456789" + R + "\r\n", 20000)}),
    [](const testing::TestParamInfo<SinkCase>& info) { return std::string{info.param.name}; });

// A non-blocking pipe with a small buffer that a slow reader drains: writes
// come back short or with EAGAIN, and the trace must still arrive exactly,
// nothing lost and nothing sent twice.
class TraceSinkSlowReader : public testing::TestWithParam<SinkCase> {};

std::string drain_slowly(int fd)
{
    std::string received;
    char chunk[509];  // odd-sized reads, so that writes resume mid-piece
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return received;
        }
        received.append(chunk, static_cast<std::size_t>(got));
        usleep(50);
    }
}

TEST_P(TraceSinkSlowReader, GetsEveryByteOnce)
{
    const std::string folder = test_files::scratch_folder();
    const std::string in_path = folder + "/in.log";
    const std::string out_path = folder + "/out.log";
    test_files::write(in_path, GetParam().source);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_GT(fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        std::FILE* in = std::fopen(in_path.c_str(), "rb");
        std::FILE* out = std::fopen(out_path.c_str(), "wb");
        if (in == nullptr || out == nullptr) {
            _exit(2);
        }
        convert_log(in, out);
        _exit(std::fclose(out) == 0 ? 0 : 3);
    }
    close(ends[1]);
    const std::string trace = drain_slowly(ends[0]);
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    std::string expected_output;
    const std::string expected = expected_trace(GetParam().source, expected_output);
    EXPECT_EQ(test_files::read(out_path), expected_output);
    ASSERT_EQ(trace.size(), expected.size());
    EXPECT_TRUE(trace == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceSinkSlowReader,
    testing::Values(
        SinkCase{"short_lines", repeat("0123456789" + R + "\r\n", 20000)},
        SinkCase{"long_lines", repeat(LONG_TEXT + R + LONG_TEXT + R + "\n", 20)},
        SinkCase{"many_resets_in_a_long_line", LONG_TEXT + repeat("step" + R, 400) + "\n"}),
    [](const testing::TestParamInfo<SinkCase>& info) { return std::string{info.param.name}; });

TEST(TraceSinkTerminal, ATerminalGetsNoTrace)
{
    int terminal = -1;
    int pane = -1;
    ASSERT_EQ(openpty(&terminal, &pane, nullptr, nullptr, nullptr), 0);
    const std::string source = "a" + R + "\n";
    std::string expected_output;
    expected_trace(source, expected_output);
    EXPECT_EQ(convert_in_child(source, pane), expected_output);
    close(pane);

    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(read(terminal, &byte, 1), 0) << "the terminal received trace bytes";
    close(terminal);
}

TEST(TraceSinkFailure, AVanishedReaderDoesNotStopTheConversion)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const std::string source = repeat(LONG_TEXT + R + "\n", 3);
    std::string expected_output;
    expected_trace(source, expected_output);
    EXPECT_EQ(convert_in_child(source, ends[1]), expected_output);
    close(ends[1]);
}

// Whether anyone receives the trace decides whether lines are held whole for
// it. Each case gives a child a standard error of one kind and asks.
struct ChannelCase {
    const char* name;
    int (*open_channel)();  // the descriptor to become standard error; none: closed
    bool wanted;
};

void PrintTo(const ChannelCase& c, std::ostream* out) { *out << c.name; }

class TraceWanted : public testing::TestWithParam<ChannelCase> {};

TEST_P(TraceWanted, OnlyAReaderThatCanKeepItWantsTheTrace)
{
    const auto open_channel = GetParam().open_channel;
    const int channel = open_channel != nullptr ? open_channel() : -1;
    ASSERT_TRUE(open_channel == nullptr || channel >= 0);
    const pid_t child = fork();
    if (child == 0) {
        if (channel < 0) {
            close(STDERR_FILENO);
        } else {
            dup2(channel, STDERR_FILENO);
        }
        _exit(trace_wanted() ? 10 : 20);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (channel >= 0) {
        close(channel);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().wanted ? 10 : 20);
}

int open_file()
{
    return open((test_files::scratch_folder() + "/trace").c_str(), O_WRONLY | O_CREAT, 0600);
}

int open_pipe()
{
    static int ends[2];  // the reading end stays open until the test program ends
    return pipe(ends) == 0 ? ends[1] : -1;
}

// Known by its device number: opened here only for reading, which is all
// the check needs, so that nothing is ever written to it.
int open_null_device() { return open("/dev/null", O_RDONLY); }

int open_terminal()
{
    static int terminal = -1;  // the other side stays open too
    int pane = -1;
    return openpty(&terminal, &pane, nullptr, nullptr, nullptr) == 0 ? pane : -1;
}

// A desktop session's journal, as a program started from its menu gets it.
int open_socket()
{
    static int ends[2];  // the other end stays open too
    return socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0 ? ends[1] : -1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceWanted,
    testing::Values(ChannelCase{"file", open_file, true}, ChannelCase{"pipe", open_pipe, true},
                    ChannelCase{"null_device", open_null_device, false},
                    ChannelCase{"terminal", open_terminal, false},
                    ChannelCase{"socket", open_socket, false},
                    ChannelCase{"closed", nullptr, false}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return std::string{info.param.name}; });

}  // namespace
