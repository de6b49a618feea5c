#include "recolor.h"

#include "foreground_reset.h"
#include "reset_search.h"
#include "trace_channel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::string_view SEPARATOR{"\n", 1};
constexpr std::size_t SHORT_LINE = 4096;

// Where the next reset at or after `from` starts, or npos.
std::size_t find_reset(const std::string& line, std::size_t from)
{
    const std::size_t at = ::find_reset(line.data(), line.size(), from);
    return at == line.size() ? std::string::npos : at;
}

// Where the next WHITE_CODE goes, at or after `from`: one past the end of
// the next reset the options count, or npos.
std::size_t next_insertion(const std::string& line, std::size_t from, bool all_resets)
{
    if (all_resets) {
        ForegroundScan scan;
        return find_foreground_reset(scan, line.data(), line.size(), from);
    }
    const std::size_t at = find_reset(line, from);
    return at == std::string::npos ? at : at + RESET_CODE.size();
}

std::size_t count_insertions(const std::string& line, std::size_t first, bool all_resets)
{
    std::size_t count = 0;
    for (std::size_t end = first; end != std::string::npos;
         end = next_insertion(line, end, all_resets)) {
        ++count;
    }
    return count;
}

// The line as it stands while the insertions run is the finished part of the
// result, `done`, followed by the unread rest of `line` from `from` on. The
// trace shows it only up to its first NUL: `nul` is that NUL's place in
// `line`, and `nul_out` its place in the result once it has been copied there.
void trace_stage(std::string_view done, const std::string& line, std::size_t from,
                 std::size_t nul, std::size_t nul_out)
{
    if (nul_out != std::string::npos) {
        trace_send(done.substr(0, nul_out), {});
        return;
    }
    trace_send(done, std::string_view{line}.substr(from, nul - from));
}

// The recoloured line is built here and then swaps places with the line, so
// the memory of both is reused from line to line instead of taken afresh.
std::string result;

// Sizes the result for the whole line at once: the trace holds pieces of it,
// so it must not move while it fills. A short line gets room for as many
// resets as it could hold; a long one has them counted, so that it gets no
// more room than it will use.
void size_result(const std::string& line, std::size_t first, bool all_resets)
{
    const std::size_t shortest = all_resets ? SHORTEST_FOREGROUND_RESET : RESET_CODE.size();
    const std::size_t resets = line.size() <= SHORT_LINE ? line.size() / shortest
                                                         : count_insertions(line, first, all_resets);
    result.resize(line.size() + resets * WHITE_CODE.size());
}

}  // namespace

// Each reset found in the original line gets its white code, as if the line
// were searched again after every insertion: the inserted code resets
// nothing and cannot form a reset with its neighbours. Building the result in
// one pass, and tracing each intermediate line as two pieces of it, keeps the
// work linear however many resets a line has.
void recolor_line(std::string& line, const ConvertOptions& options)
{
    const bool all_resets = options.all_resets;
    const std::size_t first = next_insertion(line, 0, all_resets);
    if (first == std::string::npos) {
        return;
    }
    size_result(line, first, all_resets);
    const bool tracing = trace_wanted();
    const std::size_t nul = std::min(line.find('\0'), line.size());
    std::size_t nul_out = std::string::npos;

    char* const out = result.data();
    std::size_t done = 0;  // bytes of the result written so far
    std::size_t from = 0;
    for (std::size_t end = first; end != std::string::npos;
         end = next_insertion(line, from, all_resets)) {
        if (tracing) {
            trace_stage({out, done}, line, from, nul, nul_out);
            trace_send(SEPARATOR, {});
        }
        if (nul_out == std::string::npos && nul < end) {
            nul_out = done + (nul - from);
        }
        std::memcpy(out + done, line.data() + from, end - from);
        done += end - from;
        std::memcpy(out + done, WHITE_CODE.data(), WHITE_CODE.size());
        done += WHITE_CODE.size();
        from = end;
        if (tracing) {
            trace_stage({out, done}, line, from, nul, nul_out);
            trace_send(SEPARATOR, {});
            trace_send(SEPARATOR, {});
        }
    }
    std::memcpy(out + done, line.data() + from, line.size() - from);
    result.resize(done + line.size() - from);
    if (tracing) {
        trace_release();
    }
    line.swap(result);
}

void recolor_line(std::string& line)
{
    recolor_line(line, ConvertOptions{});
}
