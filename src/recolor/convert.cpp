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
// whole at every insertion. Otherwise the lines of a chunk are converted
// straight from the chunk into the output frame, a chunk at a time, so that a
// line of any length converts in the memory of a chunk and a frame. The few
// bytes at the end of a chunk that cannot be told yet (a reset begun, a CR
// that a line feed may follow) are carried to the front of the next one.
namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = '\x1a';  // text mode reads it as the end of the file
constexpr std::string_view LINE_END{"\r\n", 2};
constexpr std::size_t CHUNK_SIZE = 64 * 1024;
// The output goes out once this much has gathered, and before each read of
// the input when it is read as it comes.
constexpr std::size_t FRAME_SIZE = 64 * 1024;
// Bytes carried from one chunk to the next: the start of a reset, or a CR.
constexpr std::size_t CARRIED_MAX = RESET_CODE.size() - 1;
// Bytes are copied 16 at a time, so a copy may read and write up to 15
// bytes past its end: both buffers have this much room behind them.
constexpr std::size_t STEP = 16;
// The most a chunk can grow: a line feed alone becomes a line end and the
// next line's WHITE_CODE, 7 bytes.
constexpr std::size_t GROWTH = LINE_END.size() + WHITE_CODE.size();
constexpr std::size_t FRAME_CAPACITY =
    FRAME_SIZE + GROWTH * (CARRIED_MAX + CHUNK_SIZE) + WHITE_CODE.size() + STEP;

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

// The output as it is put together: lines gather in the frame, which goes
// out a frame at a time, and before each read when the output is a stream.
struct Output {
    std::FILE* stream;
    std::vector<char> frame;
    std::size_t used;
    bool push_before_read;
    std::uint64_t lines;   // ended so far
    std::uint64_t whites;  // WHITE_CODEs put behind resets so far
};

std::size_t read_whole_chunk(std::FILE* in, char* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, in);
}

// Notes a Ctrl-Z found `kept` bytes into the `got` bytes just read, with
// the bytes behind it there; those further on are counted once the copy is
// written (see count_after_ctrl_z).
void note_ctrl_z(Input& input, std::size_t got, std::size_t kept)
{
    input.ctrl_z.found = true;
    input.ctrl_z.offset = input.bytes_read - got + kept;
    input.ctrl_z.bytes_after = got - kept - 1;
}

// Counts what follows a Ctrl-Z to the end of a file, so that the user can be
// told how much the copy left out. It runs after the last line is written.
void count_after_ctrl_z(Input& input)
{
    std::vector<char>& rest = input.chunk;  // the copy is done with it
    for (std::size_t got = 0; (got = std::fread(rest.data(), 1, rest.size(), input.stream)) > 0;) {
        input.ctrl_z.bytes_after += got;
    }
    std::clearerr(input.stream);  // a failure there touches nothing the copy holds
}

// Reads the next chunk, behind the bytes of the current one not used yet,
// which move to the front. False when nothing more came: the end, a read
// error (which counts as the end, as the C runtime reports it) or a Ctrl-Z,
// where the input ends too. The chunk is cut short at a Ctrl-Z, so that
// lines never need to look for it.
bool refill(Input& input)
{
    if (input.ended) {
        return false;
    }
    char* const data = input.chunk.data();
    const std::size_t carried = input.filled - input.next;
    std::memmove(data, data + input.next, carried);
    const std::size_t got = input.read_some(input.stream, data + carried, CHUNK_SIZE);
    input.next = 0;
    input.filled = carried + got;
    input.ended = got == 0;
    if (got == 0) {
        return false;
    }
    input.bytes_read += got;
    progress_update(input.bytes_read);
    if (const void* stop = std::memchr(data + carried, CTRL_Z, got)) {
        const auto kept = static_cast<std::size_t>(static_cast<const char*>(stop) - data) - carried;
        note_ctrl_z(input, got, kept);
        input.filled = carried + kept;
        input.ended = true;
        return kept > 0;
    }
    return true;
}

// Writes what the frame holds.
void spill(Output& output)
{
    if (output.used > 0) {
        std::fwrite(output.frame.data(), 1, output.used, output.stream);
        output.used = 0;
    }
}

// Before a read, which may wait for the input: a stream gets every line
// converted so far, so that its reader never waits on the input's pauses;
// a file only whole frames. False once a write has failed: the copy ends
// there, with the system's reason for it still the latest.
bool read_more(Input& input, Output& output)
{
    if (output.push_before_read) {
        spill(output);
        std::fflush(output.stream);
    } else if (output.used >= FRAME_SIZE) {
        spill(output);
    }
    return std::ferror(output.stream) == 0 && refill(input);
}

// Puts a piece at the end of the frame; one larger than the frame's room
// goes straight through.
void put(Output& output, std::string_view piece)
{
    if (piece.size() > FRAME_SIZE - std::min(output.used, FRAME_SIZE)) {
        spill(output);
        if (piece.size() >= FRAME_SIZE) {
            std::fwrite(piece.data(), 1, piece.size(), output.stream);
            return;
        }
    }
    std::memcpy(output.frame.data() + output.used, piece.data(), piece.size());
    output.used += piece.size();
}

// The unread part of the current line within the chunk, up to its line feed
// if the chunk holds it, which is then used up too. False at the end of the
// input.
bool take_segment(Input& input, Output& output, std::string_view& segment, bool& line_fed)
{
    if (input.next == input.filled && !read_more(input, output)) {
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
bool read_line(Input& input, Output& output, std::string& line)
{
    std::string_view segment;
    bool line_fed = false;
    while (take_segment(input, output, segment, line_fed)) {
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

// A line held whole: read, recoloured and traced, then written.
bool convert_whole_line(Input& input, Output& output, std::string& line,
                        const ConvertOptions& options)
{
    line.clear();
    const bool more = read_line(input, output, line);
    const std::size_t read = line.size();
    recolor_line(line, options);
    output.whites += (line.size() - read) / WHITE_CODE.size();
    put(output, WHITE_CODE);
    put(output, line);
    put(output, LINE_END);
    ++output.lines;
    return more;
}

// Copies `size` bytes, STEP at a time: fewer instructions than a call for
// the short pieces of a line. Both buffers have room for the overrun.
char* copy_bytes(char* to, const char* from, std::size_t size)
{
    for (std::size_t done = 0; done < size; done += STEP) {
        std::memcpy(to + done, from + done, STEP);
    }
    return to + size;
}

char* put_white(char* to)
{
    std::memcpy(to, WHITE_CODE.data(), WHITE_CODE.size());
    return to + WHITE_CODE.size();
}

// A line being streamed: whether its WHITE_CODE is out and its bytes are
// coming, and, when every reset counts, how much of a sequence has been read
// when a chunk ended inside it.
struct Streamed {
    bool all_resets;
    bool in_line;
    ForegroundScan scan;
};

// The escape bytes of a chunk, found one after another as the lines reach
// them; one search may pass over many short lines.
struct Escapes {
    const char* next;
    const char* end;

    void from(const char* at)
    {
        const void* found = std::memchr(at, RESET_CODE[0], static_cast<std::size_t>(end - at));
        next = found != nullptr ? static_cast<const char*>(found) : end;
    }
};

// Copies the bytes from `at` to `stop` with WHITE_CODE behind every reset
// that lies wholly in them.
char* put_with_resets(char* to, const char* at, const char* stop, Escapes& escapes,
                      std::uint64_t& whites)
{
    while (escapes.next < stop) {
        const char* escape = escapes.next;
        if (stop - escape >= 4 && escape[1] == RESET_CODE[1] && escape[2] == RESET_CODE[2] &&
            escape[3] == RESET_CODE[3]) {
            to = put_white(copy_bytes(to, at, static_cast<std::size_t>(escape + 4 - at)));
            at = escape + 4;
            ++whites;
        }
        escapes.from(escape + 1);
    }
    return copy_bytes(to, at, static_cast<std::size_t>(stop - at));
}

// The same for every sequence that leaves the foreground at the default
// colour, wherever it began: the scan carries one from chunk to chunk.
char* put_with_all_resets(char* to, const char* at, const char* stop, ForegroundScan& scan,
                          std::uint64_t& whites)
{
    const auto size = static_cast<std::size_t>(stop - at);
    std::size_t from = 0;
    for (std::size_t end = find_foreground_reset(scan, at, size, 0); end != std::string::npos;
         end = find_foreground_reset(scan, at, size, from)) {
        to = put_white(copy_bytes(to, at + from, end - from));
        from = end;
        ++whites;
    }
    return copy_bytes(to, at + from, size - from);
}

// How many bytes before `stop` must wait for the next chunk, the line going
// on there: a CR, dropped if a line feed follows; or, for the full reset
// alone, the 1 to 3 bytes that begin one. The escape byte opens a reset and
// occurs nowhere else in it, so these bytes cannot belong to a whole reset.
std::size_t undecided_at_end(const char* at, const char* stop, bool all_resets)
{
    if (stop > at && stop[-1] == CARRIAGE_RETURN) {
        return 1;
    }
    const std::string_view bytes{at, static_cast<std::size_t>(stop - at)};
    for (std::size_t length = all_resets ? 0 : std::min(bytes.size(), CARRIED_MAX); length > 0;
         --length) {
        if (bytes.substr(bytes.size() - length) == RESET_CODE.substr(0, length)) {
            return length;
        }
    }
    return 0;
}

// Converts the lines of the chunk into the frame, from where the input
// stands on, as long as nobody receives the trace. Stops at the start of a
// line when the trace is wanted there (true), or at the end of the chunk,
// leaving unused only the bytes that must wait for the next one (false).
bool stream_lines(Input& input, Output& output, Streamed& line)
{
    char* const data = input.chunk.data();
    const char* at = data + input.next;
    const char* const end = data + input.filled;
    char* to = output.frame.data() + output.used;
    Escapes escapes{nullptr, end};
    escapes.from(at);
    bool trace = false;
    for (;;) {
        if (!line.in_line) {
            trace = trace_wanted();
            if (trace) {
                break;
            }
            to = put_white(to);
            line.in_line = true;
            line.scan = ForegroundScan{};
        }
        const auto* lf = static_cast<const char*>(
            std::memchr(at, LINE_FEED, static_cast<std::size_t>(end - at)));
        const char* stop = lf != nullptr ? lf : end;
        const std::size_t held = lf != nullptr ? (lf > at && lf[-1] == CARRIAGE_RETURN ? 1 : 0)
                                               : undecided_at_end(at, end, line.all_resets);
        to = line.all_resets ? put_with_all_resets(to, at, stop - held, line.scan, output.whites)
                             : put_with_resets(to, at, stop - held, escapes, output.whites);
        if (lf == nullptr) {
            at = stop - held;
            break;
        }
        std::memcpy(to, LINE_END.data(), LINE_END.size());
        to += LINE_END.size();
        ++output.lines;
        line.in_line = false;
        at = lf + 1;
    }
    input.next = static_cast<std::size_t>(at - data);
    output.used = static_cast<std::size_t>(to - output.frame.data());
    return trace;
}

// The input has ended: the line being streamed ends with the bytes that
// waited for more, or an empty last line follows the last line feed.
void end_streamed_line(Input& input, Output& output, Streamed& line)
{
    if (!line.in_line) {
        put(output, WHITE_CODE);
    }
    put(output, {input.chunk.data() + input.next, input.filled - input.next});
    input.next = input.filled;
    put(output, LINE_END);
    ++output.lines;
}

// Converts every line, until the input ends or a write fails. Whether the
// trace is received is asked line by line, since a debugger may come or go
// during a long log.
void convert_lines(Input& input, Output& output, const ConvertOptions& options)
{
    std::string whole;
    Streamed line{options.all_resets, false, ForegroundScan{}};
    for (;;) {
        if (stream_lines(input, output, line)) {
            if (!convert_whole_line(input, output, whole, options)) {
                return;
            }
        } else if (!read_more(input, output)) {
            if (std::ferror(output.stream) == 0) {
                end_streamed_line(input, output, line);
            }
            return;
        }
    }
}

}  // namespace

ConvertReport convert_log(std::FILE* in, std::FILE* out, const ConvertOptions& options)
{
    ConvertReport report;
    Input input{in, std::vector<char>(CARRIED_MAX + CHUNK_SIZE + STEP), 0, 0, false, 0,
                options.read_some != nullptr ? options.read_some : read_whole_chunk,
                CtrlZ{false, 0, 0}};
    Output output{out, std::vector<char>(FRAME_CAPACITY), 0, options.push_before_read, 0, 0};
    try {
        convert_lines(input, output, options);
    } catch (...) {
        trace_finish();  // the next log starts with a clear channel
        throw;
    }
    trace_finish();
    if (std::ferror(out) == 0) {
        spill(output);  // the lines still gathered in the frame
        if (output.push_before_read) {
            std::fflush(out);
        }
    }
    const bool counted = options.count_after_ctrl_z && input.ctrl_z.found && std::ferror(out) == 0;
    if (counted) {
        count_after_ctrl_z(input);
    }
    report.bytes_read = input.ctrl_z.found ? input.ctrl_z.offset : input.bytes_read;
    report.lines = output.lines;
    report.whites_added = output.whites;
    // A Ctrl-Z as the very last byte is how old editors end a text file:
    // nothing is lost there. A stream is not read past it, since it may never
    // end: what follows is unknown.
    report.ctrl_z_rest_counted = options.count_after_ctrl_z;
    report.cut_by_ctrl_z =
        input.ctrl_z.found && (!options.count_after_ctrl_z || input.ctrl_z.bytes_after > 0);
    if (report.cut_by_ctrl_z) {
        report.ctrl_z_offset = input.ctrl_z.offset;
        report.bytes_after_ctrl_z = options.count_after_ctrl_z ? input.ctrl_z.bytes_after : 0;
    }
    return report;
}

void convert_log(std::FILE* in, std::FILE* out)
{
    convert_log(in, out, ConvertOptions{});
}
