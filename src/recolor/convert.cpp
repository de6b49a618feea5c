#include "recolor.h"

#include "foreground_reset.h"
#include "progress_channel.h"
#include "reset_search.h"
#include "trace_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Both streams are binary on every platform; the text-mode rules of the
// Windows C runtime are applied here, so every build reads and writes the
// same bytes.
//
// A line is held whole only when someone receives the trace, which shows it
// whole at every insertion. Otherwise it streams from the input to the output
// a chunk at a time, so that a line of any length converts in the memory of a
// chunk and a frame.
namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = '\x1a';  // text mode reads it as the end of the file
constexpr std::string_view LINE_END{"\r\n", 2};
constexpr std::size_t CHUNK_SIZE = 64 * 1024;
constexpr std::size_t FRAME_SIZE = 64 * 1024;

// Where a Ctrl-Z ended the input, and how many bytes behind it were left
// out of the copy.
struct CtrlZ {
    bool found;
    std::uint64_t offset;
    std::uint64_t bytes_after;
};

// The input as read so far: a chunk of bytes and how far it is used up.
struct Input {
    std::FILE* stream;
    std::vector<char> chunk;
    std::size_t next;
    std::size_t filled;
    bool ended;
    std::uint64_t bytes_read;  // from the source so far, for the progress
    std::size_t (*read_some)(std::FILE*, char*, std::size_t);
    CtrlZ ctrl_z;
};

std::size_t read_whole_chunk(std::FILE* in, char* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, in);
}

// Notes a Ctrl-Z found `kept` bytes into the chunk just read, with the bytes
// behind it in the chunk; those further on are counted once the copy is
// written (see count_after_ctrl_z).
void note_ctrl_z(Input& input, std::size_t kept)
{
    input.ctrl_z.found = true;
    input.ctrl_z.offset = input.bytes_read - input.filled + kept;
    input.ctrl_z.bytes_after = input.filled - kept - 1;
}

// Counts what follows a Ctrl-Z to the end of the input, so that the user can
// be told how much the copy left out. It runs after the last line is
// written, so that a reader of the output never waits for the rest of a
// pipe.
void count_after_ctrl_z(Input& input)
{
    std::vector<char>& rest = input.chunk;  // the copy is done with it
    for (std::size_t got = 0; (got = std::fread(rest.data(), 1, rest.size(), input.stream)) > 0;) {
        input.ctrl_z.bytes_after += got;
    }
    std::clearerr(input.stream);  // a failure there touches nothing the copy holds
}

// A read error counts as the end of the input, as the C runtime reports it.
// A Ctrl-Z ends the input too: the chunk is cut short there, so that lines
// never need to look for it.
bool refill(Input& input)
{
    if (input.ended) {
        return false;
    }
    char* data = input.chunk.data();
    input.filled = input.read_some(input.stream, data, input.chunk.size());
    input.next = 0;
    input.ended = input.filled == 0;
    if (input.filled > 0) {
        input.bytes_read += input.filled;
        progress_update(input.bytes_read);
    }
    if (const void* stop = std::memchr(data, CTRL_Z, input.filled)) {
        const auto kept = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
        note_ctrl_z(input, kept);
        input.filled = kept;
        input.ended = true;
    }
    return input.filled > 0;
}

// The unread part of the current line within the chunk, up to its line feed
// if the chunk holds it, which is then used up too. False at the end of the
// input.
bool take_segment(Input& input, std::string_view& segment, bool& line_fed)
{
    if (input.next == input.filled && !refill(input)) {
        return false;
    }
    const char* begin = input.chunk.data() + input.next;
    const std::size_t available = input.filled - input.next;
    const auto* lf = static_cast<const char*>(std::memchr(begin, LINE_FEED, available));
    line_fed = lf != nullptr;
    segment = {begin, line_fed ? static_cast<std::size_t>(lf - begin) : available};
    input.next += segment.size() + (line_fed ? 1 : 0);
    return true;
}

// Reads one line into `line`, without its line end. True when a line feed
// ended it, so that another line follows; false at the end of the input.
bool read_line(Input& input, std::string& line)
{
    std::string_view segment;
    bool line_fed = false;
    while (take_segment(input, segment, line_fed)) {
        line.append(segment.data(), segment.size());
        if (line_fed) {
            if (!line.empty() && line.back() == CARRIAGE_RETURN) {
                line.pop_back();  // CR LF reads as a single line feed
            }
            return true;
        }
    }
    return false;
}

// The output line as it is put together. Its pieces gather in the frame, so
// that a line that fits reaches the stream in a single write; a longer line
// goes out a frame at a time, and a piece as large as the frame goes
// straight through.
struct Output {
    std::FILE* stream;
    std::vector<char> frame;
    std::size_t used;
    bool flush_each_line;
    std::uint64_t lines;   // ended so far
    std::uint64_t whites;  // WHITE_CODEs put behind resets so far
};

void spill(Output& output)
{
    if (output.used > 0) {
        std::fwrite(output.frame.data(), 1, output.used, output.stream);
        output.used = 0;
    }
}

void put(Output& output, std::string_view piece)
{
    if (piece.size() > output.frame.size() - output.used) {
        spill(output);
        if (piece.size() >= output.frame.size()) {
            std::fwrite(piece.data(), 1, piece.size(), output.stream);
            return;
        }
    }
    std::memcpy(output.frame.data() + output.used, piece.data(), piece.size());
    output.used += piece.size();
}

// Ends the line. Flushed, the output holds every line written so far;
// otherwise lines gather in the frame and go out a frame at a time.
void end_line(Output& output)
{
    put(output, LINE_END);
    ++output.lines;
    if (output.flush_each_line) {
        spill(output);
        std::fflush(output.stream);
    }
}

// WHITE_CODE behind a reset, counted.
void put_white(Output& output)
{
    put(output, WHITE_CODE);
    ++output.whites;
}

// A line held whole: read, recoloured and traced, then written.
bool convert_whole_line(Input& input, Output& output, std::string& line,
                        const ConvertOptions& options)
{
    line.clear();
    const bool more = read_line(input, line);
    const std::size_t read = line.size();
    recolor_line(line, options);
    output.whites += (line.size() - read) / WHITE_CODE.size();
    put(output, WHITE_CODE);
    put(output, line);
    end_line(output);
    return more;
}

// What a streaming line carries from one segment to the next: how many bytes
// of a reset the output so far ends with, since a reset may be split across
// two chunks, or, when every reset counts, how much of a sequence has been
// read; and whether a CR ended the last segment, since it is dropped if the
// next byte is a line feed.
struct Carry {
    bool all_resets;
    std::size_t reset_begun;
    ForegroundScan scan;
    bool cr_held;
};

// Puts the bytes out with WHITE_CODE behind every reset that lies wholly in
// them.
void put_recoloured(Output& output, std::string_view bytes)
{
    std::size_t from = 0;
    for (std::size_t at = find_reset(bytes.data(), bytes.size(), from); at < bytes.size();
         at = find_reset(bytes.data(), bytes.size(), from)) {
        const std::size_t end = at + RESET_CODE.size();
        put(output, bytes.substr(from, end - from));
        put_white(output);
        from = end;
    }
    put(output, bytes.substr(from));
}

// Puts the bytes out with WHITE_CODE behind every sequence that leaves the
// foreground at the default colour and ends in them, wherever it began.
void put_recoloured_all(Output& output, ForegroundScan& scan, std::string_view bytes)
{
    std::size_t from = 0;
    for (std::size_t end = find_foreground_reset(scan, bytes.data(), bytes.size(), from);
         end != std::string::npos;
         end = find_foreground_reset(scan, bytes.data(), bytes.size(), from)) {
        put(output, bytes.substr(from, end - from));
        put_white(output);
        from = end;
    }
    put(output, bytes.substr(from));
}

// How many bytes at the end of `bytes` begin a reset, from 0 to 3. The
// escape byte opens a reset and occurs nowhere else in it, so these bytes
// cannot belong to a whole reset.
std::size_t reset_begun_at_end(std::string_view bytes)
{
    for (std::size_t length = std::min(bytes.size(), RESET_CODE.size() - 1); length > 0; --length) {
        if (bytes.substr(bytes.size() - length) == RESET_CODE.substr(0, length)) {
            return length;
        }
    }
    return 0;
}

// Puts out the first bytes of `bytes` that continue a reset begun in the
// last segment, with WHITE_CODE behind them when they complete it. Returns
// how many bytes it used: none when they do not continue the reset.
std::size_t finish_split_reset(Output& output, Carry& carry, std::string_view bytes)
{
    const std::string_view rest = RESET_CODE.substr(carry.reset_begun);
    const std::string_view seen = bytes.substr(0, rest.size());
    if (seen != rest.substr(0, seen.size())) {
        carry.reset_begun = 0;
        return 0;
    }
    put(output, seen);
    if (seen.size() < rest.size()) {
        carry.reset_begun += seen.size();  // the segment ends before the reset does
        return seen.size();
    }
    put_white(output);
    carry.reset_begun = 0;
    return seen.size();
}

// Puts out one segment of a streaming line, its line end already cut off.
void put_segment(Output& output, Carry& carry, std::string_view segment)
{
    if (carry.all_resets) {
        put_recoloured_all(output, carry.scan, segment);
        return;
    }
    std::size_t used = 0;
    if (carry.reset_begun > 0) {
        used = finish_split_reset(output, carry, segment);
        if (used == segment.size()) {
            return;
        }
    }
    const std::string_view bytes = segment.substr(used);
    put_recoloured(output, bytes);
    carry.reset_begun = reset_begun_at_end(bytes);
}

// A line streamed from the input to the output, never held whole: each
// segment is recoloured and put out as it is read. True when a line feed
// ended it, so that another line follows; false at the end of the input.
bool stream_line(Input& input, Output& output, const ConvertOptions& options)
{
    put(output, WHITE_CODE);
    Carry carry{options.all_resets, 0, ForegroundScan{}, false};
    std::string_view segment;
    bool line_fed = false;
    while (take_segment(input, segment, line_fed)) {
        if (carry.cr_held && !(line_fed && segment.empty())) {
            put(output, {&CARRIAGE_RETURN, 1});  // no line feed behind it: an ordinary byte
            carry.reset_begun = 0;
            interrupt_scan(carry.scan);
        }
        carry.cr_held = !segment.empty() && segment.back() == CARRIAGE_RETURN;
        if (carry.cr_held) {
            segment.remove_suffix(1);  // dropped before a line feed, kept otherwise
        }
        put_segment(output, carry, segment);
        if (std::ferror(output.stream) != 0) {
            return false;  // no use reading the rest of a line that cannot be written
        }
        if (line_fed) {
            end_line(output);
            return true;
        }
    }
    if (carry.cr_held) {
        put(output, {&CARRIAGE_RETURN, 1});  // the input ended right behind it
    }
    end_line(output);
    return false;
}

// Converts every line, until the input ends or a write fails. Whether the
// trace is received is asked line by line, since a debugger may come or go
// during a long log.
void convert_lines(Input& input, Output& output, const ConvertOptions& options)
{
    std::string line;
    bool more = true;
    while (more) {
        more = trace_wanted() ? convert_whole_line(input, output, line, options)
                              : stream_line(input, output, options);
        more = more && std::ferror(output.stream) == 0;  // a failed write ends the run, its reason still fresh
    }
}

}  // namespace

ConvertReport convert_log(std::FILE* in, std::FILE* out, const ConvertOptions& options)
{
    ConvertReport report;
    Input input{in, std::vector<char>(CHUNK_SIZE), 0, 0, false, 0,
                options.read_some != nullptr ? options.read_some : read_whole_chunk,
                CtrlZ{false, 0, 0}};
    Output output{out, std::vector<char>(FRAME_SIZE), 0, options.flush_each_line, 0, 0};
    try {
        convert_lines(input, output, options);
    } catch (...) {
        trace_finish();  // the next log starts with a clear channel
        throw;
    }
    trace_finish();
    spill(output);  // the lines still gathered in the frame
    if (input.ctrl_z.found && std::ferror(out) == 0) {
        count_after_ctrl_z(input);
    }
    report.bytes_read = input.ctrl_z.found ? input.ctrl_z.offset : input.bytes_read;
    report.lines = output.lines;
    report.whites_added = output.whites;
    // A Ctrl-Z as the very last byte is how old editors end a text file:
    // nothing is lost there.
    report.cut_by_ctrl_z = input.ctrl_z.bytes_after > 0;
    if (report.cut_by_ctrl_z) {
        report.ctrl_z_offset = input.ctrl_z.offset;
        report.bytes_after_ctrl_z = input.ctrl_z.bytes_after;
    }
    return report;
}

void convert_log(std::FILE* in, std::FILE* out)
{
    convert_log(in, out, ConvertOptions{});
}
