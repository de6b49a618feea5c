// libFuzzer target: the conversion and the literal model must agree on every
// input, output bytes and trace strings alike, whether the lines stream
// through (nobody receives the trace) or are held whole for the trace, under
// the default rule and with white after every reset. With the redrawn lines
// collapsed, the copy keeps its promise and has as many lines.
#include "recolor/recolor.h"
#include "support/reference.h"
#include "support/trace_recorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string convert(const std::string& source, const ConvertOptions& options)
{
    std::FILE* in = fmemopen(const_cast<char*>(source.data()), source.size(), "rb");
    if (source.empty()) {
        in = std::tmpfile();  // fmemopen refuses an empty buffer
    }
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (in == nullptr || out == nullptr) {
        std::abort();
    }
    convert_log(in, out, options);
    std::fclose(out);
    std::fclose(in);
    std::string result{bytes, size};
    std::free(bytes);
    return result;
}

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// The trace shows a line once per reset in it, so it grows with the number
// of resets times the line's length. Past this many bytes it is not kept,
// and only the output is compared. Every reset starts with an escape byte,
// so their count bounds the number of resets under either rule.
constexpr std::size_t TRACE_BUDGET = 16 * 1024 * 1024;

bool trace_affordable(const std::string& input)
{
    const auto escapes = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\x1b'));
    return escapes * input.size() <= TRACE_BUDGET;
}

// One rule, both ways of converting, and recolor_line alone on the whole
// input taken as one line.
struct Rule {
    ConvertOptions options;
    std::string (*convert)(const std::string&);
    std::string (*convert_traced)(const std::string&, std::vector<std::string>&);
    void (*recolor_line)(std::string&, std::vector<std::string>&);
};

std::string convert_default(const std::string& source) { return reference::convert(source); }
std::string convert_default_traced(const std::string& source, std::vector<std::string>& trace)
{
    return reference::convert(source, trace);
}
std::string convert_all(const std::string& source) { return reference::convert_all_resets(source); }
std::string convert_all_traced(const std::string& source, std::vector<std::string>& trace)
{
    return reference::convert_all_resets(source, trace);
}

const Rule RULES[] = {
    {ConvertOptions{false, true}, convert_default, convert_default_traced, reference::recolor_line},
    {ConvertOptions{true, true}, convert_all, convert_all_traced, reference::recolor_line_all_resets},
};

void check(const std::string& input, const Rule& rule, bool traced)
{
    // Nobody receives the trace: every line streams through.
    const std::string expected = rule.convert(input);
    trace_recorder::reset(false);
    require(convert(input, rule.options) == expected);
    require(trace_recorder::strings().empty());
    if (!traced) {
        return;
    }

    // The trace is received: every line is held whole and traced.
    std::vector<std::string> expected_trace;
    require(rule.convert_traced(input, expected_trace) == expected);
    trace_recorder::reset();
    require(convert(input, rule.options) == expected);
    require(trace_recorder::strings() == expected_trace);

    std::string expected_line = input;
    expected_trace.clear();
    rule.recolor_line(expected_line, expected_trace);
    std::string line = input;
    trace_recorder::reset();
    recolor_line(line, rule.options);
    require(line == expected_line);
    require(trace_recorder::strings() == expected_trace);
}

// The promise of every copy: each line starts with WHITE_CODE, and each
// RESET_CODE is directly followed by WHITE_CODE.
bool keeps_promise(const std::string& copy)
{
    for (std::size_t start = 0; start < copy.size(); start = copy.find('\n', start) + 1) {
        if (copy.compare(start, WHITE_CODE.size(), WHITE_CODE) != 0 || copy.find('\n', start) == std::string::npos) {
            return false;
        }
    }
    for (std::size_t at = copy.find(RESET_CODE); at != std::string::npos; at = copy.find(RESET_CODE, at + 1)) {
        if (copy.compare(at + RESET_CODE.size(), WHITE_CODE.size(), WHITE_CODE) != 0) {
            return false;
        }
    }
    return true;
}

// Whether the input may move the cursor to another line, which leaves
// fewer lines in a collapsed copy: ESC 7, ESC 8, or a CSI sequence ending
// in A or F.
bool leaves_lines(const std::string& input)
{
    for (std::size_t at = input.find('\x1b'); at != std::string::npos && at + 1 < input.size();
         at = input.find('\x1b', at + 1)) {
        if (input[at + 1] == '7' || input[at + 1] == '8') {
            return true;
        }
        std::size_t end = at + 2;
        while (input[at + 1] == '[' && end < input.size() && input[end] >= 0x20 && input[end] < 0x40) {
            ++end;
        }
        if (input[at + 1] == '[' && end < input.size() && (input[end] == 'A' || input[end] == 'F')) {
            return true;
        }
    }
    return false;
}

// With --collapse, under either rule: the promise, one line for each line,
// or no more lines when the cursor climbs back over some.
void check_collapse(const std::string& input, const Rule& rule)
{
    ConvertOptions options = rule.options;
    options.collapse = true;
    trace_recorder::reset(false);
    const std::string copy = convert(input, options);
    const std::string expected = rule.convert(input);
    require(keeps_promise(copy));
    const auto lines = std::count(copy.begin(), copy.end(), '\n');
    const auto expected_lines = std::count(expected.begin(), expected.end(), '\n');
    require(leaves_lines(input) ? lines <= expected_lines : lines == expected_lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input{reinterpret_cast<const char*>(data), size};
    const bool traced = trace_affordable(input);
    for (const Rule& rule : RULES) {
        check(input, rule, traced);
        check_collapse(input, rule);
    }
    // recolor_line without options keeps the default rule.
    if (traced) {
        std::string line = input;
        std::string expected_line = input;
        std::vector<std::string> expected_trace;
        reference::recolor_line(expected_line, expected_trace);
        trace_recorder::reset();
        recolor_line(line);
        require(line == expected_line);
        require(trace_recorder::strings() == expected_trace);
    }
    return 0;
}
