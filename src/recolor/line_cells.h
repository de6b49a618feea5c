// The cells of one line of a terminal, as bytes are applied to them: the
// model that the collapse of redrawn lines works with (see collapse.h and
// screen.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The columns a character takes in a terminal: 2 for wide ones, 0 for
// combining marks and format characters, 1 otherwise; -1 for a control, and
// for a character whose width terminals are known to disagree on.
int cell_width(char32_t code_point);

// The terminal's cells of one line, as the line's bytes are applied to them
// from column 0, with no right edge.
class LineCells {
public:
    // Why applying bytes stopped short: a sequence whose effect is not
    // known here, a line too wide to hold, or a sequence that moves the
    // cursor to another line or saves or restores it (ESC[nA, ESC[nF, ESC 7,
    // ESC 8), which held() then holds whole.
    enum class Stop { none, unknown, too_wide, cross };

    // Starts an empty line with the colours of the line start.
    void clear();

    // Applies the bytes; false when the line cannot be collapsed from here
    // on (see stop() and rest()).
    bool apply(const char* bytes, std::size_t size);

    // Whether the bytes applied end between sequences and characters, not
    // inside one (held() then holds its bytes).
    bool complete() const { return state_ == State::ground; }

    // Whether anything applied so far moved the cursor back or erased.
    bool redrawn() const { return redrawn_; }
    Stop stop() const { return stop_; }

    // After apply() gave up: the bytes read of the sequence or character it
    // gave up on, and where in the last call's bytes those not read begin.
    // Together they are what must be written as they are.
    const std::string& held() const { return held_; }
    std::size_t rest() const { return rest_; }

    // Appends the line's cells as bytes that show them, ending with the
    // colours in force where the applied bytes left them. False, with
    // nothing appended, when the colours cannot be written out in the
    // order of the cells.
    bool write(std::string& out);

    // Appends the cells as write() does, or, when their colours cannot be
    // written out in order, their text from a full reset and the colours in
    // force at the end. With `cursor_back`, then moves the cursor back where
    // the applied bytes left it, so that the bytes that follow show as they
    // would have.
    void write_anyway(std::string& out, bool cursor_back);

    std::size_t cells() const { return cells_.size(); }

    // Whether a colour sequence read since clear() sets a background on
    // its own (see inherit_background()).
    bool background_set() const { return background_set_; }

    // Whether the colours the line inherits may hold a background. A
    // terminal paints the cells it erases, and the other half of a wide
    // character it overwrites, with the background in force, which cells
    // cannot show: with a background possible, such a line is given up.
    void inherit_background(bool possible) { background_inherited_ = possible; }

    // For lines that another line's bytes go on writing: the cursor's
    // column and the colours in force where the applied bytes left them;
    // going on from a stop, or after other bytes moved the cursor and
    // changed the colours, with the cursor in `column` and the colours `pen`.
    std::size_t cursor() const { return cursor_; }
    const std::string& pen() const { return pen_; }
    void resume(std::size_t column, const std::string& pen);

    // The colours were relative to this line's start; they become relative
    // to the start of a line before it, from which `before` leads to this
    // line's start.
    void rebase(const std::string& before);

    // Appends the cells as write() does, from the colours `before` in force
    // before the line, ending with the colours `end`.
    bool write_from(const std::string& before, const std::string& end, std::string& out);
    void write_anyway_from(const std::string& before, const std::string& end, std::string& out);

    // The colours a line starts with, relative to themselves.
    static std::string start_pen();
    // The colours after a full reset, as a terminal starts.
    static std::string reset_pen();
    // The colours `pen`, relative to a line's start, seen from a line
    // before it, from which `before` leads to that line's start.
    static std::string compose(const std::string& before, const std::string& pen);
    // Applies the colour sequences of `bytes` to `pen`; false when they may
    // change the colours otherwise (a restore, a terminal reset, a sequence
    // cut short) or the pen grows too long.
    static bool pen_after(std::string_view bytes, std::string& pen);

private:
    struct Cell {
        std::uint32_t pen;
        std::uint8_t width;  // 0 empty, 1 or 2 a character, RIGHT_HALF the second column of a wide one
        std::uint8_t size;
        char bytes[10];
    };
    enum class State { ground, escape, charset, csi, osc, osc_escape, utf8 };
    // The bytes between two CRs, and what find_segments() found of them.
    struct Segment {
        std::size_t begin;
        std::size_t end;
        std::size_t width;
        std::size_t last_reset;  // where its last SGR sequence with a full reset begins, if any
        std::size_t colours;     // the bytes of its SGR sequences
        std::size_t colours_end;    // where its last SGR sequence ends, if any
        std::size_t reset_run_end;  // where the sequences right behind each other from last_reset end
        bool simple;       // only printable ASCII and SGR sequences
        bool overwritten;  // a later simple segment at least as wide follows
    };

    bool give_up(Stop why, std::size_t at);
    bool apply_piece(const char* bytes, std::size_t size);
    bool apply_range(const char* bytes, std::size_t at, std::size_t size);
    void find_segments(const char* bytes, std::size_t size);
    class Specials;
    static Segment segment_after(const char* bytes, const char* cr);
    void end_segment(const Segment& segment, std::size_t end);
    bool apply_colours(const char* bytes, const Segment& segment);
    void set_absolute_pen(std::string_view sequences);
    bool ground_byte(unsigned char byte, std::size_t at);
    bool escape_byte(unsigned char byte, std::size_t at);
    bool csi_byte(unsigned char byte, std::size_t at);
    bool osc_byte(unsigned char byte, std::size_t at);
    bool utf8_byte(unsigned char byte, std::size_t at);
    bool run_csi(std::size_t at);
    bool run_sgr(std::size_t at);
    bool put_char(char32_t code_point, const char* bytes, std::size_t size, std::size_t at);
    bool put_ascii(const char* bytes, std::size_t size, std::size_t at);
    void empty_cell(std::size_t column);
    void free_column(std::size_t column);
    bool make_columns(std::size_t end, std::size_t at);
    void erase(std::size_t from, std::size_t to);
    bool background_possible() const;
    bool splits_wide(std::size_t from, std::size_t to) const;
    std::uint32_t pen_id();
    void collect_pens();
    bool write_pen(const std::string& from, const std::string& to, std::string& out) const;

    std::vector<Cell> cells_;
    std::size_t cursor_ = 0;
    bool redrawn_ = false;
    bool wide_written_ = false;  // some character took two columns
    bool background_inherited_ = false;
    bool background_set_ = false;
    std::vector<Segment> segments_;
    Stop stop_ = Stop::none;
    std::size_t rest_ = 0;
    State state_ = State::ground;
    std::string held_;  // the bytes of the sequence or character being read
    char32_t code_point_ = 0;
    unsigned utf8_left_ = 0;
    // The colours as the sequences that set them: "R" and the line's own
    // sequences on top of those it inherits, or "A" and those from its last
    // full reset on, which stand alone.
    std::string pen_;
    bool pen_known_ = false;  // pen_id_ names pen_
    std::uint32_t pen_id_ = 0;
    std::vector<std::string> pens_;
    std::unordered_map<std::string, std::uint32_t> pen_ids_;
};
