// Collapsing redrawn lines: a line that redraws itself in place (a lone CR,
// BS, ESC[K, ESC[nG, ESC[nC, ESC[nD), as progress displays do, is replaced by
// what a terminal finally shows of it, colours included. It works on lines
// already converted (each starts with WHITE_CODE and ends with CR LF), so
// that the trace is that of the conversion, and keeps the conversion's
// promise: a collapsed line starts with WHITE_CODE, and every RESET_CODE in it
// is directly followed by WHITE_CODE. A line that nothing redraws, or that
// holds what a copy cannot place for sure (bytes that are not UTF-8, a
// sequence whose effect is not known here), is written as it came. Lines
// that a display climbs back over are collapsed by the screen (screen.h).
#pragma once

#include "line_cells.h"
#include "screen.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the collapse did, for -v.
struct CollapseCounts {
    std::uint64_t lines = 0;        // lines replaced by their cells
    std::int64_t bytes_saved = 0;   // bytes those lines lost
    std::uint64_t too_wide = 0;     // redrawn lines with too many cells to hold
};

// Takes the converted output in pieces of any size and appends the collapsed
// output to `out`. A line is held while it is read, within bounds: its bytes
// up to RAW_HELD, its cells up to MAX_CELLS; past them it streams through.
// The most recent lines are held too, in a window (see screen.h), so that
// displays that climb back over them can be collapsed: the last lines are
// written when they leave the window, or by finish().
class Collapser {
public:
    void feed(std::string_view bytes, std::string& out);
    // At the log's end: appends the lines still held.
    void finish(std::string& out);
    const CollapseCounts& counts() const { return counts_; }

    // For whole lines that the caller may write itself, without a copy,
    // when nothing redraws them and they are more than the window holds:
    // appends to `out` what must be written before them, and gives how many
    // bytes at the start of `lines` then go as they are. The rest, the last
    // lines that the window holds, are not taken: they are to be given
    // again, in front of what follows them. 0, taking nothing, when the
    // lines must be fed.
    std::size_t pass_plain(std::string_view lines, std::string& out);


private:
    enum class Mode { held, cells_only, streaming };

    void take_line_bytes(std::string_view piece, bool ends_line, std::string& out);

    void take_piece(std::string_view piece, bool ends_line, std::string& out);
    void end_held_line(std::string_view line, std::string& out);
    void apply_streamed(std::string_view piece, bool ends_line, std::string& out);
    void stream_from_failure(std::string_view applied, std::string_view after, std::string& out);
    void watch_background(std::string_view bytes, bool ends_line, bool in_cells);

    Mode mode_ = Mode::held;
    std::string raw_;            // the held line's bytes, its line end included once read
    LineCells cells_;
    std::uint64_t lines_ = 0;       // lines collapsed one by one
    bool carried_cr_ = false;    // a CR held back: a LF may follow, making it the line end
    Screen screen_;              // the recent lines, for redraws across them
    std::string line_out_;       // a line as written, on its way into the screen
    // Whether a line may inherit a background colour: once one has been
    // set anywhere before it, a terminal paints erased cells with it, which
    // cells cannot show. Learnt at line ends, so that where the pieces fed
    // end never matters.
    bool background_seen_ = false;
    bool background_pending_ = false;  // set in the line being read
    bool applied_whole_ = false;       // the bytes last taken went whole into the line's cells
    std::string sgr_cut_;              // an SGR sequence cut at the end of a piece
    std::uint64_t bytes_in_ = 0;
    std::uint64_t bytes_out_ = 0;
    CollapseCounts counts_;
};
