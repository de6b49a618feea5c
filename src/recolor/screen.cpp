#include "screen.h"

#include "recolor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view LINE_END = "\r\n";
// How far back the last full reset is looked for, from where the colours
// in force are wanted.
constexpr std::size_t LOOK_BACK = 8 * 1024;

// The number of a cursor-up sequence (ESC[nA, ESC[nF): 0 when there is none;
// false for anything but digits.
bool climb_count(const std::string& sequence, std::size_t& count)
{
    count = 0;
    for (std::size_t at = 2; at + 1 < sequence.size(); ++at) {
        const char c = sequence[at];
        if (c < '0' || c > '9') {
            return false;
        }
        count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(c - '0'), 1000000);
    }
    count = std::max<std::size_t>(count, 1);
    return true;
}

void append_move(std::string& out, std::size_t count, char final_byte)
{
    out += "\x1b[";
    out += std::to_string(count);
    out += final_byte;
}

// A held line without its line end (each ends with CR LF).
std::string_view content_of(std::string_view line)
{
    return line.substr(0, line.size() - LINE_END.size());
}

}  // namespace

Screen::Screen(std::size_t max_rows, std::size_t max_bytes)
    : max_rows_(max_rows), max_bytes_(max_bytes)
{
}

void Screen::hold(std::string_view lines, std::string& out)
{
    if (lines.size() > max_bytes_) {
        out.append(lines.substr(0, hold_last(lines, out)));
        return;
    }
    plain_.append(lines);
    plain_rows_ += static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    evict(out);
}

std::size_t Screen::hold_last(std::string_view lines, std::string& out)
{
    const std::size_t keep = leave_before_last(lines, out);
    plain_.assign(lines.substr(keep));
    plain_rows_ = static_cast<std::size_t>(std::count(plain_.begin(), plain_.end(), '\n'));
    return keep;
}

std::size_t Screen::leave_before_last(std::string_view lines, std::string& out)
{
    // Most of them leave at once: only the last ones that fit stay.
    log_start_held_ = false;
    out.append(plain_, plain_begin_);
    plain_.clear();
    plain_begin_ = 0;
    plain_rows_ = 0;
    // The lines kept are the last that fit: they begin within the last
    // max_bytes_ bytes, behind a line feed, and are at most max_rows_.
    std::size_t keep = 0;
    if (lines.size() > max_bytes_) {
        const std::size_t lf = lines.find('\n', lines.size() - max_bytes_ - 1);
        keep = lf == std::string_view::npos ? lines.size() : lf + 1;
    }
    std::size_t rows = 0;
    for (std::size_t at = keep; at < lines.size(); ++rows) {
        const std::size_t lf = lines.find('\n', at);
        at = lf == std::string_view::npos ? lines.size() : lf + 1;
    }
    for (; rows > max_rows_; --rows) {
        keep = lines.find('\n', keep) + 1;
    }
    return keep;
}

void Screen::flush(std::string& out)
{
    const bool carried_cr = carried_cr_;
    carried_cr_ = false;
    if (active_ && carried_cr && !apply_line("\r", false, out)) {
        return;  // every line is written
    }
    out.append(plain_, plain_begin_);
    if (active_) {
        write_rows(false, out);
        lines_ += session_lines_;
    }
    reset();
}

// The colours in force at `offset` of plain_, standing alone: those from
// the last full reset before it, looked for LOOK_BACK bytes back, or from
// the log's start, where a terminal's colours are those of a reset. Empty
// when not known.
std::string Screen::absolute_pen_at(std::size_t offset) const
{
    const std::size_t floor = offset - std::min(offset - plain_begin_, LOOK_BACK);
    const std::string_view before = std::string_view(plain_).substr(floor, offset - floor);
    const std::size_t reset = before.rfind(RESET_CODE);
    if (reset == std::string_view::npos && !(log_start_held_ && floor == plain_begin_)) {
        return {};
    }
    std::string pen = LineCells::reset_pen();
    const std::size_t from = reset == std::string_view::npos ? 0 : reset;
    return LineCells::pen_after(before.substr(from), pen) ? pen : std::string();
}

void Screen::reset()
{
    log_start_held_ = false;
    plain_.clear();
    plain_begin_ = 0;
    plain_rows_ = 0;
    rows_.clear();
    active_ = false;
    cursor_row_ = 0;
    column_ = 0;
    mid_sequence_ = false;
    saved_ = Saved{};
}

void Screen::start(std::string_view line, std::string& out)
{
    active_ = true;
    cursor_row_ = 0;
    column_ = 0;
    pen_ = absolute_pen_at(plain_.size());
    if (pen_.empty()) {
        pen_ = LineCells::start_pen();
    }
    mid_sequence_ = false;
    saved_ = Saved{};
    session_lines_ = 0;
    first_line_ = line;
    apply_line(line, true, out);
    first_line_ = {};
}

// A CR at the end of a piece is held back until the next piece tells
// whether it begins a line end, so that the bytes given do not depend on
// where pieces end.
bool Screen::feed(std::string_view piece, bool ends_line, std::string& out)
{
    if (carried_cr_) {
        carried_cr_ = false;
        if (piece != "\n") {
            return feed("\r" + std::string(piece), ends_line, out);
        }
        piece = LINE_END;
    }
    if (!ends_line && !piece.empty() && piece.back() == '\r') {
        piece.remove_suffix(1);
        carried_cr_ = true;
    }
    return apply_line(piece, ends_line, out);
}

bool Screen::apply_line(std::string_view piece, bool ends_line, std::string& out)
{
    std::string_view content = piece;
    std::string_view line_end;
    if (ends_line) {
        const std::size_t end_size = content.size() >= 2 && content[content.size() - 2] == '\r' ? 2 : 1;
        line_end = content.substr(content.size() - end_size);
        content.remove_suffix(end_size);
    }
    if (!apply_bytes(content, line_end, out)) {
        return false;
    }
    if (!ends_line) {
        return true;
    }
    if (mid_sequence_) {  // a sequence cut short by the line end
        fail(line_end, out);
        return false;
    }
    line_feed(line_end, out);
    return true;
}

// The row the cursor is on, made to go on from the cursor's column and the
// colours in force; a new one below the last.
Screen::Row& Screen::enter_row()
{
    if (cursor_row_ == rows_.size()) {
        rows_.emplace_back();
        Row& row = rows_.back();
        row.cells.clear();
        row.cells.inherit_background(background_inherited_);
        row.start_pen = pen_;
        row.changed = column_ != 0;
        row.fresh = column_ == 0;
    }
    Row& row = rows_[cursor_row_];
    if (!mid_sequence_) {
        row.cells.resume(column_, pen_);
    }
    return row;
}

// Applies bytes to the rows; `after`, the line end taken off them, is
// written behind those not applied when that fails.
bool Screen::apply_bytes(std::string_view bytes, std::string_view after, std::string& out)
{
    while (!bytes.empty()) {
        Row& row = enter_row();
        const bool applied = row.cells.apply(bytes.data(), bytes.size());
        column_ = row.cells.cursor();
        pen_ = row.cells.pen();
        mid_sequence_ = applied && !row.cells.complete();
        if (applied) {
            if (row.fresh && row.bytes.size() + bytes.size() <= max_bytes_) {
                row.bytes.append(bytes);
            } else {
                row.fresh = false;
                row.changed = true;
            }
            return true;
        }
        row.fresh = false;
        row.changed = true;
        const std::size_t rest = std::min(row.cells.rest(), bytes.size());
        const std::string sequence = row.cells.held();
        if (row.cells.stop() != LineCells::Stop::cross || !move(sequence)) {
            std::string unapplied = sequence;
            unapplied.append(bytes.substr(rest));
            unapplied.append(after);
            fail(unapplied, out);
            return false;
        }
        bytes.remove_prefix(rest);
    }
    return true;
}

// Moves the cursor as a sequence that leaves its line does; false when
// where it goes is not known.
bool Screen::move(const std::string& sequence)
{
    if (sequence == "\x1b" "7") {
        saved_ = Saved{true, cursor_row_, column_, pen_};
        return true;
    }
    if (sequence == "\x1b" "8") {
        if (!saved_.valid) {
            return false;
        }
        cursor_row_ = saved_.row;
        column_ = saved_.column;
        pen_ = saved_.pen;
        return true;
    }
    std::size_t count = 0;
    if (!climb_count(sequence, count) || count > cursor_row_ + plain_rows_) {
        return false;  // above the window
    }
    while (count > cursor_row_) {
        if (!model_row_above()) {
            return false;
        }
    }
    cursor_row_ -= count;
    if (sequence.back() == 'F') {
        column_ = 0;
    }
    return true;
}

// Takes the last plain line into the rows worked out, above them. Its cells
// are worked out from the colours in force at its start when they are
// known, or relative to them; the colours of the rows below, relative to
// its end, are then seen from its start. False when its cells cannot be
// worked out.
bool Screen::model_row_above()
{
    const std::size_t last = plain_.size() - 1;  // its line feed
    const std::size_t lf = last > plain_begin_ ? plain_.rfind('\n', last - 1) : std::string::npos;
    const std::size_t begin = lf == std::string::npos || lf < plain_begin_ ? plain_begin_ : lf + 1;
    Row row;
    row.bytes.assign(plain_, begin, std::string::npos);
    row.from_window = true;
    row.start_pen = absolute_pen_at(begin);
    if (row.start_pen.empty()) {
        row.start_pen = LineCells::start_pen();
    }
    plain_.resize(begin);
    --plain_rows_;
    row.cells.clear();
    row.cells.inherit_background(background_inherited_);
    row.cells.resume(0, row.start_pen);
    const std::string_view content = content_of(row.bytes);
    const bool known = row.bytes.size() >= LINE_END.size() &&
                       row.bytes.compare(row.bytes.size() - LINE_END.size(), LINE_END.size(), LINE_END) == 0 &&
                       row.cells.apply(content.data(), content.size()) && row.cells.complete();
    if (known) {
        rebase(row.cells.pen());
    }
    rows_.push_front(std::move(row));
    ++cursor_row_;
    saved_.row += saved_.valid ? 1 : 0;
    return known;
}

void Screen::rebase(const std::string& before)
{
    for (Row& row : rows_) {
        row.cells.rebase(before);
        row.start_pen = LineCells::compose(before, row.start_pen);
    }
    pen_ = LineCells::compose(before, pen_);
    if (saved_.valid) {
        saved_.pen = LineCells::compose(before, saved_.pen);
    }
}

void Screen::line_feed(std::string_view line_end, std::string& out)
{
    Row& row = enter_row();  // the line feed of an empty line makes its row too
    end_fresh(row, line_end);
    if (line_end.size() == LINE_END.size()) {
        column_ = 0;
    }
    ++cursor_row_;
    ++session_lines_;
    evict(out);
    if (cursor_row_ == rows_.size() && !saved_.valid) {
        settle();
    }
}

// A new row that only the line written on it from column 0 touched, and
// that redraws nothing, keeps its bytes.
void Screen::end_fresh(Row& row, std::string_view line_end)
{
    if (!row.fresh) {
        return;
    }
    row.fresh = false;
    row.changed = row.bytes.empty() || row.cells.redrawn() || line_end != LINE_END;
    if (!row.changed) {
        row.bytes.append(line_end);
    }
}

std::size_t Screen::held_bytes() const
{
    std::size_t bytes = plain_.size() - plain_begin_;
    for (const Row& row : rows_) {
        bytes += row.bytes.size() + row.cells.cells();
    }
    return bytes;
}

void Screen::evict(std::string& out)
{
    while (plain_rows_ + rows_.size() > max_rows_ || held_bytes() > max_bytes_) {
        if (plain_rows_ > 0) {
            evict_plain(plain_rows_ + rows_.size() - std::min(max_rows_, plain_rows_ + rows_.size()),
                        held_bytes() - std::min(max_bytes_, held_bytes()), out);
            continue;
        }
        if (cursor_row_ == 0 || rows_.size() < 2) {
            return;  // the cursor's row stays
        }
        write_row(0, true, out);
        log_start_held_ = false;
        rows_.pop_front();
        --cursor_row_;
        if (saved_.valid && saved_.row == 0) {
            saved_.valid = false;
        }
        saved_.row -= saved_.valid ? 1 : 0;
    }
}

// Writes the first plain lines, at least `rows` of them and at least `bytes`
// bytes, or all.
void Screen::evict_plain(std::size_t rows, std::size_t bytes, std::string& out)
{
    std::size_t end = plain_begin_;
    std::size_t written = 0;
    while ((written < std::max<std::size_t>(rows, 1) || end - plain_begin_ < bytes) &&
           written < plain_rows_) {
        end = plain_.find('\n', end) + 1;
        ++written;
    }
    out.append(plain_, plain_begin_, end - plain_begin_);
    log_start_held_ = false;
    plain_rows_ -= written;
    plain_begin_ = end;
    if (plain_rows_ == 0 || plain_begin_ > plain_.size() / 2) {
        plain_.erase(0, plain_begin_);
        plain_begin_ = 0;
    }
}

// Writes a row as it finally shows, ending with the colours the row below
// starts with, or, for the last row, with those in force; with its line end
// unless `line_end` is false.
void Screen::write_row(std::size_t index, bool line_end, std::string& out)
{
    Row& row = rows_[index];
    const bool below = index + 1 < rows_.size();
    if (!row.changed) {
        out += line_end ? std::string_view(row.bytes) : content_of(row.bytes);
        return;
    }
    row.cells.write_anyway_from(row.start_pen, below ? rows_[index + 1].start_pen : pen_, out);
    if (line_end) {
        out += LINE_END;
    }
}

// Writes every row; with `cursor_back`, the last without its line end when
// the cursor is on a row, and then takes the cursor back there.
void Screen::write_rows(bool cursor_back, std::string& out)
{
    const bool below_all = cursor_row_ >= rows_.size();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        write_row(index, index + 1 < rows_.size() || below_all || !cursor_back, out);
    }
    if (!cursor_back || below_all) {
        return;
    }
    out += '\r';
    if (rows_.size() - 1 > cursor_row_) {
        append_move(out, rows_.size() - 1 - cursor_row_, 'A');
    }
    if (column_ > 0) {
        append_move(out, column_, 'C');
    }
}

// The cursor is below every row and nothing is saved: no later byte can
// reach them but by climbing, so they are held as the lines they show.
void Screen::settle()
{
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        write_row(index, true, plain_);
        ++plain_rows_;
    }
    rows_.clear();
    active_ = false;
    cursor_row_ = 0;
    lines_ += session_lines_;
}

// Where the cursor goes is not known: the rows are written as they stand
// and the cursor is taken back where the bytes applied left it, so that
// `rest`, the bytes not applied, shows as it would have. When that happens
// in the line the work started with, which is at hand, the lines are
// written as they came instead.
void Screen::fail(std::string_view rest, std::string& out)
{
    const bool carried_cr = carried_cr_;  // the piece's last byte, held back
    carried_cr_ = false;
    out.append(plain_, plain_begin_);
    if (!first_line_.empty()) {
        for (const Row& row : rows_) {
            if (row.from_window) {
                out += row.bytes;
            }
        }
        out += first_line_;
    } else {
        write_rows(true, out);
        out += rest;
        out += carried_cr ? "\r" : "";
        lines_ += session_lines_;
    }
    reset();
    spoiled_ = true;
}

void Screen::inherit_background(bool possible)
{
    background_inherited_ = possible;
    for (Row& row : rows_) {
        row.cells.inherit_background(possible);
    }
}
