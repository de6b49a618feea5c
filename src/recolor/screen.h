// Redraws across lines: displays of several progress bars climb back over
// the lines they just wrote (ESC[nA, ESC[nF) or save and restore the cursor
// (ESC 7, ESC 8, which save the colours too) and draw them again. The screen
// holds a window of the most recent lines, so that lines climbed back over
// are replaced by what a terminal finally shows of them. It works on lines
// already converted, as the collapse of single lines does, and keeps the
// same promise: each line written starts with WHITE_CODE, every RESET_CODE
// is directly followed by WHITE_CODE, and the colours at a line's end are
// those the next line starts with.
//
// Lines leave the window, in order, when more than `max_rows` of them or
// more than `max_bytes` are held, and when the log ends. A climb above the
// window, a restore with nothing saved, or any sequence whose effect is not
// known here (absolute positions, scroll regions, erasing the screen) ends
// the work: in the line the work started with, every line is written as it
// came; later, the lines are written as they stand, the cursor is taken
// back where the log left it, and the rest of the line is written as it
// came. Lines that redraw across lines are then left as they are for the
// rest of the log, since where the cursor stands is no longer known.
//
// The colours of the rows worked out stand alone (from a full reset) when
// the colours in force where the work starts are known: a full reset shortly
// before, or the log's start. Otherwise they are relative to those.
#pragma once

#include "line_cells.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class Screen {
public:
    // Displays climb back a few dozen lines at most. Every line passes
    // through the window, and the bytes it holds are copied once more on
    // their way out, so its bound in bytes is kept small.
    static constexpr std::size_t MAX_ROWS = 256;
    static constexpr std::size_t MAX_BYTES = 16 * 1024;

    explicit Screen(std::size_t max_rows = MAX_ROWS, std::size_t max_bytes = MAX_BYTES);

    // Holds whole lines (each ending with CR LF) that are written as given;
    // those that leave the window are appended to `out`.
    void hold(std::string_view lines, std::string& out);

    // For whole lines, more bytes than the window holds, while no display
    // is under way: appends the lines held, keeps the last of `lines` in
    // their place, and gives how many bytes at the start of `lines` leave
    // at once, to be written behind `out`.
    std::size_t hold_last(std::string_view lines, std::string& out);

    // The same, but the last lines are not held either: the window is left
    // empty, and they are to be held with what follows them.
    std::size_t leave_before_last(std::string_view lines, std::string& out);

    // Appends every line held: at the log's end, or before a line that
    // streams past the window.
    void flush(std::string& out);

    bool empty() const { return plain_begin_ == plain_.size() && rows_.empty(); }

    // Whether the rows may inherit a background (see LineCells).
    void inherit_background(bool possible);

    // Whether lines are being worked out: then every byte goes to feed().
    bool active() const { return active_; }

    // Whether a line that redraws across lines may still be worked out.
    bool usable() const { return !spoiled_; }

    // Starts with a whole line that moves the cursor across lines.
    void start(std::string_view line, std::string& out);

    // While active: a piece of a line, `ends_line` when it ends with its line
    // feed. False when the work ended inside the line: the rest of the
    // line, from the next piece on, is to be written as it comes.
    bool feed(std::string_view piece, bool ends_line, std::string& out);

    // Lines replaced by what they finally show.
    std::uint64_t lines() const { return lines_; }

private:
    struct Row {
        std::string bytes;      // the line as written without its redraws, CR LF included
        LineCells cells;
        std::string start_pen;  // the colours at its start, relative to the first row's
        bool changed = false;   // written from its cells, not as `bytes`
        bool fresh = false;     // `bytes` gathers what is written on it from column 0
        bool from_window = false;
    };
    struct Saved {
        bool valid = false;
        std::size_t row = 0;
        std::size_t column = 0;
        std::string pen;
    };

    bool apply_line(std::string_view piece, bool ends_line, std::string& out);
    bool apply_bytes(std::string_view bytes, std::string_view after, std::string& out);
    Row& enter_row();
    bool move(const std::string& sequence);
    bool model_row_above();
    void rebase(const std::string& before);
    void line_feed(std::string_view line_end, std::string& out);
    void end_fresh(Row& row, std::string_view line_end);
    void evict(std::string& out);
    void evict_plain(std::size_t rows, std::size_t bytes, std::string& out);
    std::size_t held_bytes() const;
    void write_row(std::size_t index, bool line_end, std::string& out);
    void write_rows(bool cursor_back, std::string& out);
    void settle();
    void fail(std::string_view rest, std::string& out);
    void reset();
    std::string absolute_pen_at(std::size_t offset) const;

    std::size_t max_rows_;
    std::size_t max_bytes_;
    // The lines at the window's top, written as they are: plain_ from
    // plain_begin_ on, plain_rows_ lines.
    std::string plain_;
    std::size_t plain_begin_ = 0;
    std::size_t plain_rows_ = 0;
    // The lines below them, worked out as cells.
    std::deque<Row> rows_;
    bool active_ = false;
    bool spoiled_ = false;
    bool background_inherited_ = false;
    std::size_t cursor_row_ = 0;  // rows_.size(): the line below the last
    std::size_t column_ = 0;
    std::string pen_;             // the colours in force, relative to the first row's start
    bool mid_sequence_ = false;   // the cursor's row is reading a sequence cut by a piece's end
    Saved saved_;
    std::string_view first_line_;  // the whole line the work started with, while applied
    bool carried_cr_ = false;     // a piece's last CR, not applied yet
    bool log_start_held_ = true;  // nothing was written yet: plain_ begins the log
    std::uint64_t session_lines_ = 0;
    std::uint64_t lines_ = 0;
};
