#include "recolor.h"

#include "byte_buffer.h"
#include "byte_vector.h"
#include "chunk_reader.h"
#include "collapse.h"
#include "foreground_reset.h"
#include "frame_writer.h"
#include "progress_channel.h"
#include "trace_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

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
constexpr std::string_view LINE_END{"\r\n", 2};
constexpr std::size_t CHUNK_SIZE = READ_CHUNK;
// The output goes out once this much has gathered, and before each read of
// the input when it is read as it comes. Each frame is one hand-over to the
// I/O thread, which may sleep and be woken for it: a quarter of a MiB keeps
// those hand-overs few enough that the thread costs little processor time.
constexpr std::size_t FRAME_SIZE = 256 * 1024;
// Bytes carried from one chunk to the next: the start of a reset, or a CR.
constexpr std::size_t CARRIED_MAX = RESET_CODE.size() - 1;
// Bytes are handled in blocks of 32, so a copy may read and write up to 31
// bytes past its end: both buffers have this much room behind them.
constexpr std::size_t STEP = 32;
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

// The input as read so far: a chunk of bytes, where they begin, and how far
// they are used up.
struct Input {
    std::FILE* stream;
    ByteBuffer chunk;
    std::size_t begin;
    std::size_t next;
    std::size_t filled;
    bool ended;
    std::uint64_t bytes_read;  // from the source so far, for the progress
    std::uint64_t size;        // the file's whole size; 0 when unknown
    ChunkReader reader;
    CtrlZ ctrl_z;
};

// The output as it is put together: lines gather in the frame, which goes
// out a frame at a time, and before each read when the output is a stream.
struct Output {
    ByteBuffer frame;
    std::size_t used;
    bool push_before_read;
    std::uint64_t lines;   // ended so far
    std::uint64_t whites;  // WHITE_CODEs put behind resets so far
    FrameWriter writer;
    // With --collapse, every byte goes through it on the way out: the
    // conversion stays the same, and only what is written changes.
    Collapser* collapser;
    std::string collapsed;     // what it gave back for the bytes last sent
    ByteBuffer collapse_frame; // those bytes, handed to the I/O thread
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
    ByteBuffer& rest = input.chunk;  // the copy is done with it
    for (std::size_t got = 0; (got = std::fread(rest.data(), 1, rest.size(), input.stream)) > 0;) {
        input.ctrl_z.bytes_after += got;
    }
    std::clearerr(input.stream);  // a failure there touches nothing the copy holds
}

// Reads the next chunk, behind the bytes of the current one not used yet,
// which go in front of it. False when nothing more came: the end, a read
// error (which ends the copy; the input's error indication tells) or a Ctrl-Z,
// where the input ends too. The chunk is cut short at a Ctrl-Z, so that
// lines never need to look for it.
bool refill(Input& input)
{
    if (input.ended) {
        return false;
    }
    const std::size_t carried = input.filled - input.next;
    const ChunkRead read = input.reader.next(input.chunk, input.next, carried, input.begin);
    input.next = input.begin;
    input.filled = input.begin + carried + read.kept;
    input.ended = read.got == 0 || read.kept < read.got;
    if (read.got == 0) {
        return false;
    }
    input.bytes_read += read.got;
    progress_update(input.bytes_read);
    if (read.kept < read.got) {
        note_ctrl_z(input, read.got, read.kept);
        return read.kept > 0;
    }
    return true;
}

// Passes converted bytes through the collapse; what it gives back is left
// in output.collapsed.
void collapse(Output& output, std::string_view bytes)
{
    output.collapsed.clear();
    output.collapser->feed(bytes, output.collapsed);
}

// Sends the collapse's bytes to be written while the conversion goes on,
// when they fit a frame; otherwise writes them now.
void hand_over_collapsed(Output& output)
{
    const std::string& bytes = output.collapsed;
    if (bytes.size() > output.collapse_frame.size()) {
        output.writer.write_now(bytes);
    } else if (!bytes.empty()) {
        std::memcpy(output.collapse_frame.data(), bytes.data(), bytes.size());
        output.writer.hand_over(output.collapse_frame, bytes.size());
    }
}

// The most a frame keeps of a line begun at its end, when its whole lines
// go on: lines are rarely longer, and the line feed before it is looked
// for only this far back.
constexpr std::size_t KEPT_TAIL = 4096;

// The length of the whole lines of the bytes, if a line feed stands among
// their last KEPT_TAIL + 1 bytes; otherwise all of them.
std::size_t whole_lines(std::string_view bytes)
{
    const std::size_t stop = bytes.size() > KEPT_TAIL + 1 ? bytes.size() - KEPT_TAIL - 1 : 0;
    for (std::size_t at = bytes.size(); at > stop; --at) {
        if (bytes[at - 1] == LINE_FEED) {
            return at;
        }
    }
    return bytes.size();
}

// With the collapse, a full frame goes on without the line begun at its
// end, which stays in it, so that each frame starts a line (unless that
// line is long). Every line goes through the collapse, which holds the
// last ones back: a display may yet climb back over them, wherever the
// frame ended. When nothing in the frame redraws, the lines held before
// it go first, then most of the frame as it is, without a copy; its last
// lines stay in the frame, in front of those that follow, and are looked
// at again with them.
void spill_collapsed(Output& output)
{
    const std::string_view bytes{output.frame.data(), output.used};
    const std::size_t whole = whole_lines(bytes);
    output.collapsed.clear();
    const std::size_t direct = output.collapser->pass_plain(bytes.substr(0, whole), output.collapsed);
    if (direct > 0) {
        hand_over_collapsed(output);
        const std::size_t kept = output.used - direct;
        output.collapsed.assign(bytes.substr(direct));
        output.writer.hand_over(output.frame, direct);  // gives back another frame
        std::memcpy(output.frame.data(), output.collapsed.data(), kept);
        output.used = kept;
        return;
    }
    const std::size_t tail = output.used - whole;
    collapse(output, bytes.substr(0, whole));
    hand_over_collapsed(output);
    std::memmove(output.frame.data(), output.frame.data() + whole, tail);
    output.used = tail;
}

// Sends the full frame on its way, to be written while the next one fills.
void spill(Output& output)
{
    if (output.used > 0 && output.collapser != nullptr) {
        spill_collapsed(output);
    } else if (output.used > 0) {
        output.writer.hand_over(output.frame, output.used);
        output.used = 0;
    }
}

// Writes bytes now, behind those sent before.
void write_now(Output& output, std::string_view bytes)
{
    if (output.collapser != nullptr) {
        collapse(output, bytes);
        output.writer.write_now(output.collapsed);
    } else {
        output.writer.write_now(bytes);
    }
}

// Writes what the frame holds, and waits until it is out.
void spill_now(Output& output)
{
    write_now(output, {output.frame.data(), output.used});
    output.used = 0;
}

// Before a read, which may wait for the input: a stream gets every line
// converted so far, so that its reader never waits on the input's pauses;
// a file only whole frames. False once a write has failed: the copy ends
// there.
bool read_more(Input& input, Output& output)
{
    if (output.push_before_read) {
        spill_now(output);
        output.writer.flush_now();
    } else if (output.used >= FRAME_SIZE) {
        spill(output);
    }
    return !output.writer.failed() && refill(input);
}

// Puts a piece at the end of the frame; one larger than the frame's room
// goes straight through.
void put(Output& output, std::string_view piece)
{
    if (piece.size() > FRAME_SIZE - std::min(output.used, FRAME_SIZE)) {
        spill(output);
        if (piece.size() >= FRAME_SIZE) {
            spill_now(output);  // what the frame kept (the collapse's) goes first
            write_now(output, piece);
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

// A line held whole grows by doubling up to this size; past it, and when the
// log's size is known, it is given room for the rest of the file at once.
constexpr std::size_t ROOM_BY_DOUBLING = 1024 * 1024;

// Before `more` bytes are added to a long line: room for all that is left
// of the file, so that the line is never copied into a buffer twice its
// size while the old one still exists. Without that room (too much for
// memory, or the size is unknown), the line grows as a string does.
void make_room(std::string& line, std::size_t more, const Input& input)
{
    const std::size_t needed = line.size() + more;
    if (needed <= line.capacity() || needed <= ROOM_BY_DOUBLING || input.size == 0) {
        return;
    }
    const std::uint64_t unread = input.size > input.bytes_read ? input.size - input.bytes_read : 0;
    const std::uint64_t wanted = needed + unread;
    if (wanted > line.max_size() || wanted < needed) {
        return;
    }
    try {
        line.reserve(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {  // the line may still fit by growing
    } catch (const std::length_error&) {
    }
}

// Reads one line into `line`, without its line end. True when a line feed
// ended it, so that another line follows; false at the end of the input.
bool read_line(Input& input, Output& output, std::string& line)
{
    std::string_view segment;
    bool line_fed = false;
    while (take_segment(input, output, segment, line_fed)) {
        make_room(line, segment.size(), input);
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
    if (!more && input.reader.failed()) {
        return false;  // a line cut short by a failed read is not a line
    }
    const std::size_t read = line.size();
    recolor_line(line, options);
    output.whites += (line.size() - read) / WHITE_CODE.size();
    put(output, WHITE_CODE);
    put(output, line);
    put(output, LINE_END);
    ++output.lines;
    return more;
}

char* put_white(char* to)
{
    std::memcpy(to, WHITE_CODE.data(), WHITE_CODE.size());
    return to + WHITE_CODE.size();
}

// A bit for each line feed or escape byte among the bytes, the lowest for
// the first byte.
using Vector = ByteVector;

unsigned vector_marks(const Vector& bytes)
{
    const auto marks = (bytes == LINE_FEED) | (bytes == SGR_ESCAPE);
    return marked_bits(reinterpret_cast<const Vector&>(marks));
}

// A bit for each line feed among the bytes, or escape byte that a '0'
// follows two bytes on, as in a reset: `third` holds the bytes two further
// on.
unsigned reset_marks(const Vector& bytes, const Vector& third)
{
    const auto marks = (bytes == LINE_FEED) | ((bytes == SGR_ESCAPE) & (third == '0'));
    return marked_bits(reinterpret_cast<const Vector&>(marks));
}

// Copies the STEP bytes at `at` to `to` and returns a bit for each byte
// among them the conversion looks at, the lowest for the first byte: each
// line feed and escape byte when every reset counts; otherwise each line
// feed and escape byte that may begin RESET_CODE.
template <bool ALL_RESETS>
std::uint32_t copy_and_mark(char* to, const char* at)
{
    Vector first;
    Vector second;
    std::memcpy(&first, at, VECTOR);
    std::memcpy(&second, at + VECTOR, VECTOR);
    std::memcpy(to, &first, VECTOR);
    std::memcpy(to + VECTOR, &second, VECTOR);
    if (ALL_RESETS) {
        return vector_marks(first) | vector_marks(second) << VECTOR;
    }
    Vector first_third;
    Vector second_third;
    std::memcpy(&first_third, at + 2, VECTOR);
    std::memcpy(&second_third, at + 2 + VECTOR, VECTOR);
    return reset_marks(first, first_third) | reset_marks(second, second_third) << VECTOR;
}

// A line being streamed: whether its WHITE_CODE is out and its bytes are
// coming, and, when every reset counts, how much of a sequence has been read
// when a chunk ended inside it. Whether the trace is wanted is asked once a
// chunk, not at every line end: a debugger that comes is served from the
// next chunk's first line end on, and the lines of a chunk pay for no call.
struct Streamed {
    bool all_resets;
    bool in_line;
    bool trace;  // wanted, as last asked
    ForegroundScan scan;
};

// How far the stream has got in the chunk, and where its next byte goes.
struct Place {
    const char* at;
    char* to;
};

// Why the stream stopped: the chunk is used up, but for bytes that must
// wait for the next one; the trace is wanted at a line's start; an escape
// byte begins a sequence to be read when every reset counts.
enum class Stop { chunk_end, trace, sequence };

// The four bytes compared as one number: a single comparison tells a reset
// from every other sequence and from a line feed.
bool is_reset(const char* at)
{
    std::uint32_t bytes = 0;
    std::uint32_t reset = 0;
    std::memcpy(&bytes, at, sizeof bytes);
    std::memcpy(&reset, RESET_CODE.data(), sizeof reset);
    return bytes == reset;
}

bool starts_reset(const char* at, const char* end)
{
    const auto room = static_cast<std::size_t>(end - at);
    return std::memcmp(at, RESET_CODE.data(), std::min(room, RESET_CODE.size())) == 0;
}

// How far ahead of the block being converted the input is asked for: the
// read-ahead leaves a chunk in another core's cache, and waiting for each
// line of it in turn would cost more than the conversion itself.
constexpr std::size_t PREFETCH_AHEAD = 512;

// The longest sequence read by read_short_sgr().
constexpr std::size_t SHORT_SGR = 16;

// What a field of an SGR sequence does to the foreground (see
// foreground_reset.h), after what the fields before it did.
ForegroundEffect field_effect(unsigned code, ForegroundEffect before)
{
    if (code == 0 || code == 39) {
        return ForegroundEffect::reset;
    }
    const bool sets = (code >= 30 && code <= 37) || (code >= 90 && code <= 97);
    return sets ? ForegroundEffect::set : before;
}

// The common SGR sequences at an escape byte, read as the scan would read
// them but faster: at most SHORT_SGR bytes, fields of one or two digits
// separated by ';', none of them a colour whose value follows (38, 48, 58).
// Gives the sequence's length and whether it leaves the foreground at the
// default colour. False for anything else, which the scan reads.
bool read_short_sgr(const char* at, const char* end, std::size_t& length, bool& resets)
{
    const char* last = std::min(end, at + SHORT_SGR);
    if (last - at < 5 || at[1] != '[') {
        return false;
    }
    const auto digit = [](char byte) { return static_cast<unsigned>(byte - '0'); };
    if (digit(at[2]) < 10 && at[3] == 'm') {  // one field of one digit, the most common
        length = 4;
        resets = at[2] == '0';
        return true;
    }
    if (digit(at[2]) < 10 && digit(at[3]) < 10 && at[4] == 'm') {  // or of two
        const unsigned code = digit(at[2]) * 10 + digit(at[3]);
        length = 5;
        resets = code == 0 || code == 39;
        return true;
    }
    if (last - at >= 7 && digit(at[2]) < 10 && at[3] == ';' && digit(at[4]) < 10 &&
        digit(at[5]) < 10 && at[6] == 'm') {  // an attribute, then a colour: 1;31
        const unsigned code = digit(at[4]) * 10 + digit(at[5]);
        if (code != 38 && code != 48 && code != 58) {
            length = 7;
            resets = field_effect(code, field_effect(digit(at[2]), ForegroundEffect::unchanged)) ==
                     ForegroundEffect::reset;
            return true;
        }
    }
    ForegroundEffect fore = ForegroundEffect::unchanged;
    unsigned code = 0;
    unsigned digits = 0;
    for (const char* byte = at + 2; byte < last; ++byte) {
        if (*byte >= '0' && *byte <= '9') {
            code = code * 10 + static_cast<unsigned>(*byte - '0');
            if (++digits > 2) {
                return false;
            }
            continue;
        }
        if ((*byte != ';' && *byte != 'm') || code == 38 || code == 48 || code == 58) {
            return false;
        }
        fore = field_effect(code, fore);
        if (*byte == 'm') {
            length = static_cast<std::size_t>(byte + 1 - at);
            resets = fore == ForegroundEffect::reset;
            return true;
        }
        code = 0;
        digits = 0;
    }
    return false;
}

// Ends a line at its line feed, which `out` is the place of, dropping a CR
// before it. Unless the trace is wanted for the next line, that line's
// WHITE_CODE follows. Returns the place behind what it wrote.
char* end_line(char* out, const char* mark, const char* data, Streamed& line, Output& output,
               bool& trace)
{
    if (mark > data && mark[-1] == CARRIAGE_RETURN) {
        --out;  // CR LF reads as a single line feed
    }
    std::memcpy(out, LINE_END.data(), LINE_END.size());
    out += LINE_END.size();
    ++output.lines;
    trace = line.trace;
    line.in_line = !trace;
    return trace ? out : put_white(out);
}

// Converts whole blocks of the chunk while they lie far enough from its end
// that every reset begun in them ends in the chunk. A line feed becomes a
// line end (and the next line's WHITE_CODE), a reset gets WHITE_CODE behind
// it; each insertion moves the rest of the block, copied again behind it.
// Stops early only for the trace or a sequence (the escape byte not used).
template <bool ALL_RESETS>
std::optional<Stop> convert_blocks(Place& place, const char* data, const char* end,
                                   Output& output, Streamed& line)
{
    while (end - place.at >= static_cast<std::ptrdiff_t>(STEP + RESET_CODE.size())) {
        __builtin_prefetch(place.at + PREFETCH_AHEAD);
        std::uint32_t marks = copy_and_mark<ALL_RESETS>(place.to, place.at);
        char* block_to = place.to;  // where the block's first byte would be, after the insertions so far
        for (; marks != 0; marks &= marks - 1) {
            const auto offset = static_cast<unsigned>(__builtin_ctz(marks));
            const char* mark = place.at + offset;
            char* out = block_to + offset;
            if (is_reset(mark)) {  // the most common sequence, in either mode
                ++output.whites;
                if (offset + RESET_CODE.size() > STEP) {  // the block holds only its start
                    std::memcpy(out, RESET_CODE.data(), RESET_CODE.size());
                    place = {mark + RESET_CODE.size(), put_white(out + RESET_CODE.size())};
                    break;
                }
                char* behind = put_white(out + RESET_CODE.size());
                block_to += WHITE_CODE.size();
                std::memcpy(behind, mark + RESET_CODE.size(), STEP);
            } else if (*mark == LINE_FEED) {
                bool trace = false;
                char* behind = end_line(out, mark, data, line, output, trace);
                if (trace) {
                    place = {mark + 1, behind};
                    return Stop::trace;
                }
                block_to += (behind - out) - 1;
                std::memcpy(behind, mark + 1, STEP);
            } else if (ALL_RESETS) {
                std::size_t length = 0;
                bool resets = false;
                if (!read_short_sgr(mark, end, length, resets)) {
                    place = {mark, out};
                    return Stop::sequence;
                }
                if (!resets) {
                    continue;
                }
                std::memcpy(out, mark, SHORT_SGR);  // it may end past the block
                char* behind = put_white(out + length);
                ++output.whites;
                if (offset + length > STEP) {
                    place = {mark + length, behind};
                    break;
                }
                block_to += WHITE_CODE.size();
                std::memcpy(behind, mark + length, STEP);
            }
        }
        if (marks == 0) {
            place.at += STEP;
            place.to = block_to + STEP;
        }
    }
    return std::nullopt;
}

// Reads the bytes of a sequence begun, up to its end, the line's or the
// chunk's, with WHITE_CODE behind it when it leaves the foreground at the
// default colour. The scan carries what it has read to the next chunk.
void put_sequence(Place& place, const char* end, ForegroundScan& scan, std::uint64_t& whites)
{
    while (place.at < end && scan.stage != ScanStage::text) {
        if (*place.at == LINE_FEED) {
            interrupt_scan(scan);  // the line ends: no sequence goes on past it
            return;
        }
        const char byte = *place.at++;
        *place.to++ = byte;
        if (scan.stage == ScanStage::escape) {
            scan_after_escape(scan, byte);
        } else if (scan_parameter(scan, byte) && scan.fore == ForegroundEffect::reset) {
            place.to = put_white(place.to);
            ++whites;
        }
    }
}

// The last bytes of the chunk, one at a time, as convert_blocks() would, up
// to the bytes that must wait for the next chunk: a reset begun, or a CR that
// a line feed may follow.
Stop convert_tail(Place& place, const char* data, const char* end, Output& output, Streamed& line)
{
    while (place.at < end) {
        const char byte = *place.at;
        if (byte == LINE_FEED) {
            bool trace = false;
            place.to = end_line(place.to, place.at++, data, line, output, trace);
            if (trace) {
                return Stop::trace;
            }
        } else if (byte == SGR_ESCAPE && line.all_resets) {
            return Stop::sequence;
        } else if (byte == SGR_ESCAPE && end - place.at < static_cast<std::ptrdiff_t>(RESET_CODE.size())) {
            if (starts_reset(place.at, end)) {
                return Stop::chunk_end;
            }
            *place.to++ = *place.at++;
        } else if (byte == SGR_ESCAPE && is_reset(place.at)) {
            std::memcpy(place.to, RESET_CODE.data(), RESET_CODE.size());
            place.to = put_white(place.to + RESET_CODE.size());
            place.at += RESET_CODE.size();
            ++output.whites;
        } else {
            *place.to++ = *place.at++;
        }
    }
    if (place.at > data && place.at[-1] == CARRIAGE_RETURN) {
        --place.at;  // dropped if a line feed follows: the next chunk tells
        --place.to;
    }
    return Stop::chunk_end;
}

// Converts from the place on until the chunk is used up or stops it.
Stop convert_from(Place& place, const char* data, const char* end, Output& output, Streamed& line)
{
    if (line.scan.stage != ScanStage::text) {
        put_sequence(place, end, line.scan, output.whites);
    }
    const std::optional<Stop> early =
        line.all_resets ? convert_blocks<true>(place, data, end, output, line)
                        : convert_blocks<false>(place, data, end, output, line);
    return early ? *early : convert_tail(place, data, end, output, line);
}

// Converts the lines of the chunk into the frame, from where the input
// stands on, as long as nobody receives the trace. Stops at the start of a
// line when the trace is wanted there (true), or at the end of the chunk,
// leaving unused only the bytes that must wait for the next one (false).
bool stream_lines(Input& input, Output& output, Streamed& line)
{
    char* const base = input.chunk.data();
    const char* const data = base + input.begin;
    const char* const end = base + input.filled;
    Place place{base + input.next, output.frame.data() + output.used};
    Stop stop = Stop::chunk_end;
    line.trace = trace_wanted();
    if (!line.in_line && line.trace) {
        stop = Stop::trace;
    } else {
        if (!line.in_line) {
            place.to = put_white(place.to);
            line.in_line = true;
            interrupt_scan(line.scan);
        }
        while ((stop = convert_from(place, data, end, output, line)) == Stop::sequence) {
            line.scan.stage = ScanStage::escape;  // the escape byte begins it
            *place.to++ = *place.at++;
        }
    }
    input.next = static_cast<std::size_t>(place.at - base);
    output.used = static_cast<std::size_t>(place.to - output.frame.data());
    return stop == Stop::trace;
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

// How many chunks of a file are read ahead of the conversion. The I/O
// thread also writes the output; the conversion reads a chunk itself when
// the thread has not begun it yet, so the reading is shared by whichever
// side has time. Two chunks ahead balance the two sides for the default
// conversion: with more, the thread, which reads and writes, became the
// slower side. --collapse and --all-resets give the conversion more work on
// each chunk (a third more, and every colour sequence read), so the thread
// then takes more of the reading: four chunks ahead. More did not pay:
// bytes read on one core and converted on the other cost the conversion
// more than the reads it was spared.
std::size_t chunks_ahead(const ConvertOptions& options)
{
    if (!options.read_ahead) {
        return 0;
    }
    return options.collapse || options.all_resets ? 4 : 2;
}

// Ends the I/O thread when it goes out of scope. Made after the buffers the
// thread reads into and writes from, it goes before them on every way out,
// an exception included, so that no task outlives what it works on.
class ThreadStop {
public:
    explicit ThreadStop(IoThread& io) : io_(io) {}
    ~ThreadStop() { io_.stop(); }
    ThreadStop(const ThreadStop&) = delete;
    ThreadStop& operator=(const ThreadStop&) = delete;

private:
    IoThread& io_;
};

// Converts every line, until the input ends or a write fails. Whether the
// trace is received is asked again for each chunk and each line held whole,
// since a debugger may come or go during a long log.
void convert_lines(Input& input, Output& output, const ConvertOptions& options)
{
    std::string whole;
    Streamed line{options.all_resets, false, false, ForegroundScan{}};
    for (;;) {
        if (stream_lines(input, output, line)) {
            if (!convert_whole_line(input, output, whole, options)) {
                return;
            }
        } else if (!read_more(input, output)) {
            if (!output.writer.failed() && !input.reader.failed()) {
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
    const ChunkReader::ReadSome read_some =
        options.read_some != nullptr ? options.read_some : read_whole_chunk;
    IoThread io;
    Input input{in,
                ByteBuffer(CARRIED_MAX + CHUNK_SIZE + STEP),
                0,
                0,
                0,
                false,
                0,
                options.log_size,
                ChunkReader{in, read_some, CARRIED_MAX, CHUNK_SIZE, chunks_ahead(options), io},
                CtrlZ{false, 0, 0}};
    Collapser collapser;
    Output output{ByteBuffer(FRAME_CAPACITY), 0, options.push_before_read, 0, 0,
                  FrameWriter{out, io}, options.collapse ? &collapser : nullptr, std::string(),
                  ByteBuffer(options.collapse ? FRAME_CAPACITY : 0)};
    const ThreadStop thread_stop{io};  // ends the thread before the buffers above go
    try {
        convert_lines(input, output, options);
    } catch (...) {
        trace_finish();  // the next log starts with a clear channel
        throw;
    }
    trace_finish();
    spill_now(output);  // the lines still gathered in the frame
    if (output.collapser != nullptr) {
        output.collapsed.clear();
        output.collapser->finish(output.collapsed);  // the lines it still holds
        output.writer.write_now(output.collapsed);
    }
    if (output.push_before_read) {
        output.writer.flush_now();
    }
    // Once the thread is done, the reason for a failed read, then for a
    // failed write, is made the latest here again.
    io.stop();
    input.reader.finish();
    const bool failed = output.writer.finish();
    const bool counted = options.count_after_ctrl_z && input.ctrl_z.found && !failed;
    if (counted) {
        count_after_ctrl_z(input);
    }
    report.bytes_read = input.ctrl_z.found ? input.ctrl_z.offset : input.bytes_read;
    report.lines = output.lines;
    report.whites_added = output.whites;
    report.collapse = options.collapse;
    report.collapsed_lines = collapser.counts().lines;
    report.collapse_saved = collapser.counts().bytes_saved;
    report.too_wide_to_collapse = collapser.counts().too_wide;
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
