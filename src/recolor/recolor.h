// Log recolouring: every line of a converted log starts white, and turns
// white again after each full reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// SGR "reset all attributes": ESC [ 0 m.
inline constexpr std::string_view RESET_CODE{"\x1b[0m", 4};
// SGR "white foreground": ESC [ 3 7 m.
inline constexpr std::string_view WHITE_CODE{"\x1b[37m", 5};

// The conversion reads its input in chunks of this many bytes: a line longer
// than a chunk streams through when nobody receives the trace.
inline constexpr std::size_t READ_CHUNK = 64 * 1024;

// Inserts WHITE_CODE directly behind every RESET_CODE of the line, left to
// right, and traces each insertion: the line before it, "\n", the line after
// it, "\n", "\n". A traced line ends at its first NUL byte.
void recolor_line(std::string& line);

struct ConvertOptions;

// The same, with the options' choice of resets: with all_resets, WHITE_CODE
// goes behind every SGR sequence that leaves the foreground at the default
// colour (see foreground_reset.h), RESET_CODE among them; traced alike.
void recolor_line(std::string& line, const ConvertOptions& options);

// Sends one NUL-terminated string to the debugger output channel. Provided by
// the platform layer; nothing comes back, not even a failure.
void debug_trace(const char* text);

// How a conversion runs.
struct ConvertOptions {
    // Also put white back after every SGR sequence that leaves the
    // foreground at the default colour, not only after RESET_CODE.
    bool all_resets = false;
    // The output is read as it is written (a pipe, a terminal, a device):
    // whatever has been converted goes out before each read of the input,
    // which may wait, so that a reader gets every line as soon as the input
    // pauses, while a flowing input still goes out in large blocks. Off (a
    // file, which nobody reads before it is complete), the output goes out
    // only in large blocks.
    bool push_before_read = true;
    // Reads at most `size` bytes of the log into `buffer`, returning as soon
    // as some have arrived; 0 at the end or on a read error, which the
    // stream's error indication shows. Null: std::fread, which waits for a
    // whole chunk. A pipe read this way converts each line as it arrives.
    std::size_t (*read_some)(std::FILE* in, char* buffer, std::size_t size) = nullptr;
    // The input never waits (a file): the next chunk is read while this one
    // converts. Off (a pipe, which may wait), the input is read only when
    // the conversion needs more, after the output has gone out.
    bool read_ahead = true;
    // The input is a file, whose end is near: what follows a Ctrl-Z is read
    // to the end and counted for the report. Off (a pipe, which may never
    // end), the input is not read past a Ctrl-Z.
    bool count_after_ctrl_z = true;
    // The log's size when it is a file, 0 when unknown: a line held whole
    // for the trace is given room for the rest of the file at once, rather
    // than grown by doubling, which needs the old copy and the new.
    std::uint64_t log_size = 0;
    // Replace every line that redraws itself in place by what a terminal
    // finally shows of it (see collapse.h), after the insertions.
    bool collapse = false;
};

// What a conversion did, for whoever reports it.
struct ConvertReport {
    std::uint64_t bytes_read = 0;    // bytes of the log converted, up to any Ctrl-Z
    std::uint64_t lines = 0;         // lines written
    std::uint64_t whites_added = 0;  // WHITE_CODEs put behind resets, not those starting lines
    bool cut_by_ctrl_z = false;      // a Ctrl-Z ended the log before its last byte, or a stream at one
    std::uint64_t ctrl_z_offset = 0;       // where that Ctrl-Z stood, counted from 0
    std::uint64_t bytes_after_ctrl_z = 0;  // what followed it, left out of the copy
    bool ctrl_z_rest_counted = true;       // false: the input was not read past the Ctrl-Z
    bool collapse = false;                 // --collapse was on
    std::uint64_t collapsed_lines = 0;     // lines replaced by what a terminal shows of them
    std::int64_t collapse_saved = 0;       // bytes those lines lost
    std::uint64_t too_wide_to_collapse = 0;  // redrawn lines with too many cells, left as they were
};

// Copies a log from `in` to `out`, both opened in binary mode and still open
// on return. Reading follows the Windows text-mode rules (CR LF reads as LF,
// Ctrl-Z ends the input); every output line is WHITE_CODE, the recoloured
// line and CR LF. The output goes out in large blocks, and also before each
// read of the input while options.push_before_read is on. Bytes after the
// last LF form a last line, so N LF-terminated lines give N + 1 output lines.
// A line is held whole only while trace_wanted() says the trace is received;
// otherwise it streams through in memory bounded by the read chunk, whatever
// its length. Failures show only as the streams' error indications; the first
// failed write ends the copy, so that the system's reason for it is the
// latest one when this returns. Running out of memory leaves as
// std::bad_alloc (or, for a line longer than a string can be,
// std::length_error).
ConvertReport convert_log(std::FILE* in, std::FILE* out, const ConvertOptions& options);
void convert_log(std::FILE* in, std::FILE* out);  // with the default options
