// libFuzzer target: the conversion and the literal model must agree on every
// input, output bytes and trace strings alike, whether the lines stream
// through (nobody receives the trace) or are held whole for the trace.
#include "recolor/recolor.h"
#include "support/reference.h"
#include "support/trace_recorder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string convert(const std::string& source)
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
    convert_log(in, out);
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
// and only the output is compared.
constexpr std::size_t TRACE_BUDGET = 16 * 1024 * 1024;

bool trace_affordable(const std::string& input)
{
    std::size_t resets = 0;
    for (std::size_t p = input.find(RESET_CODE); p != std::string::npos;
         p = input.find(RESET_CODE, p + 1)) {
        ++resets;
    }
    return resets * input.size() <= TRACE_BUDGET;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input{reinterpret_cast<const char*>(data), size};

    // Nobody receives the trace: every line streams through.
    const std::string expected = reference::convert(input);
    trace_recorder::reset(false);
    require(convert(input) == expected);
    require(trace_recorder::strings().empty());
    if (!trace_affordable(input)) {
        return 0;
    }

    // The trace is received: every line is held whole and traced.
    std::vector<std::string> expected_trace;
    require(reference::convert(input, expected_trace) == expected);
    trace_recorder::reset();
    require(convert(input) == expected);
    require(trace_recorder::strings() == expected_trace);

    // recolor_line alone, on the whole input taken as one line.
    std::string expected_line = input;
    expected_trace.clear();
    reference::recolor_line(expected_line, expected_trace);
    std::string line = input;
    trace_recorder::reset();
    recolor_line(line);
    require(line == expected_line);
    require(trace_recorder::strings() == expected_trace);
    return 0;
}
