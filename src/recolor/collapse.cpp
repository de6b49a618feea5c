#include "collapse.h"

#include "byte_vector.h"
#include "recolor.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr char ESCAPE = '\x1b';
constexpr std::uint8_t RIGHT_HALF = 3;
// A line's cells are held up to this many; a wider line is written as it came.
constexpr std::size_t MAX_CELLS = 64 * 1024;
// A line's bytes are held up to this many while it is read, so that a line
// that cannot be collapsed is written as it came; past them, a line that
// redraws keeps only its cells.
constexpr std::size_t RAW_HELD = 4 * 1024 * 1024;
// The longest escape sequence read; a longer one is left as it is.
constexpr std::size_t MAX_SEQUENCE = 64;
constexpr std::size_t MAX_TITLE = 4096;
// The longest run of colour sequences kept for one pen.
constexpr std::size_t MAX_PEN = 512;
// Pens are collected once this many are known.
constexpr std::size_t MANY_PENS = 4096;
constexpr std::size_t TAB = 8;
// Bytes applied at once from this many on are first cut at their CRs, so
// that a redraw that a later one overwrites whole costs only a look.
constexpr std::size_t MANY_BYTES = 1024;
constexpr std::size_t SEGMENTED_PIECE = 256 * 1024;
constexpr std::size_t NONE = static_cast<std::size_t>(-1);
constexpr char RELATIVE = 'R';
constexpr char ABSOLUTE = 'A';

// A line start's colours: the WHITE_CODE every converted line starts with,
// on top of whatever the lines before left.
std::string line_start_pen()
{
    return std::string(1, RELATIVE);
}

// The one number of a CSI sequence's parameters: 0 when there is none;
// false for more than one, or anything but digits.
bool one_number(std::string_view parameters, unsigned& value)
{
    value = 0;
    for (const char c : parameters) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 1000000u);
    }
    return true;
}

// Each field of an SGR sequence's parameters that stands for itself, in
// turn, until `use` gives true: the values that follow 38, 48 or 58 (5 and
// an index, or 2 and three values) are skipped.
template <typename Use>
void for_each_sgr_field(std::string_view parameters, Use use)
{
    std::size_t skip = 0;
    std::size_t start = 0;
    bool indexed_next = false;  // the field before was 38, 48 or 58
    for (std::size_t end = 0; end <= parameters.size(); ++end) {
        if (end < parameters.size() && parameters[end] != ';') {
            continue;
        }
        const std::string_view field = parameters.substr(start, end - start);
        start = end + 1;
        if (indexed_next) {
            skip = field == "5" ? 1 : 3;
            indexed_next = false;
        } else if (skip > 0) {
            --skip;
        } else if (use(field)) {
            return;
        } else {
            indexed_next = field == "38" || field == "48" || field == "58";
        }
    }
}

// Whether an SGR sequence's parameters reset every attribute somewhere
// (an empty field or 0, not counting the values of 38, 48 and 58).
bool sgr_resets(std::string_view parameters)
{
    bool resets = false;
    for_each_sgr_field(parameters, [&resets](std::string_view field) {
        // A field with ':' is a colour with its values in one field.
        resets = field.find(':') == std::string_view::npos &&
                 field.find_first_not_of('0') == std::string_view::npos;
        return resets;
    });
    return resets;
}

// How the SGR parameters change whether a background colour is in force,
// starting from `background`: a full reset or 49 takes it away; 40 to 48
// and 100 to 107 set one.
bool background_after(bool background, std::string_view parameters)
{
    for_each_sgr_field(parameters, [&background](std::string_view field) {
        unsigned value = 0;
        for (const char digit : field.substr(0, field.find(':'))) {
            value = std::min(value * 10 + static_cast<unsigned>(digit - '0'), 1000u);
        }
        if (value == 0 || value == 49) {
            background = false;
        } else if ((value >= 40 && value <= 48) || (value >= 100 && value <= 107)) {
            background = true;
        }
        return false;
    });
    return background;
}

// Whether `bytes`, from an escape on, may be the start of an SGR sequence.
bool unfinished_sgr(std::string_view bytes)
{
    return bytes.size() == 1 ||
           (bytes[1] == '[' && bytes.find_first_not_of("0123456789:;", 2) == std::string_view::npos);
}

// Each SGR sequence among `bytes` (ESC [ parameters m), in turn.
template <typename Use>
void for_each_sgr(std::string_view bytes, Use use)
{
    for (std::size_t at = bytes.find(ESCAPE); at != std::string_view::npos; at = bytes.find(ESCAPE, at + 1)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= ';'))) {
            ++end;
        }
        if (end < bytes.size() && bytes[end] == 'm') {
            use(bytes.substr(at + 2, end - at - 2));
        }
    }
}

using Vector = ByteVector;
using UnsignedVector = unsigned char __attribute__((vector_size(VECTOR)));

// (Taken by reference: a vector returned by value changes the calling
// convention where the processor has no vector registers.)
void load(Vector& bytes, const char* at)
{
    std::memcpy(&bytes, at, VECTOR);
}

// The sixteen bytes at `at`, and for each the byte before it and the byte
// after it, as the scans for marks read them.
void load_around(const char* at, Vector& bytes, Vector& before, Vector& after)
{
    load(bytes, at);
    load(before, at - 1);
    load(after, at + 1);
}

// A bit for each of the sixteen bytes at `at` that is not printable ASCII.
// One added (unsigned, so that 0xff wraps to 0), those bytes, and only
// they, are below 0x21 as signed bytes: the controls, DEL and those from
// 0x80 up.
unsigned not_printable(const char* at)
{
    Vector bytes;
    load(bytes, at);
    const auto next = reinterpret_cast<Vector>(reinterpret_cast<UnsignedVector>(bytes) + 1);
    return marked_bits(reinterpret_cast<Vector>(next < 0x21));
}

// How many bytes from `at` on are printable ASCII, which each fill one cell.
std::size_t printable_run(const char* at, const char* end)
{
    const char* run = at;
    for (; end - run >= static_cast<std::ptrdiff_t>(VECTOR); run += VECTOR) {
        const unsigned others = not_printable(run);
        if (others != 0) {
            return static_cast<std::size_t>(run - at) + static_cast<unsigned>(__builtin_ctz(others));
        }
    }
    while (run < end && *run >= 0x20 && *run < 0x7f) {
        ++run;
    }
    return static_cast<std::size_t>(run - at);
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The attributes a run of SGR sequences sets, each as the parameters that
// set it: what it sets over the colours it is relative to.
using Attributes = std::map<std::string, std::string>;

// The attribute a single parameter sets, and its value; "" for none known.
std::string attribute_of(std::string_view field)
{
    static const std::map<std::string_view, std::string_view> flags = {
        {"1", "bold"}, {"2", "dim"}, {"3", "italic"}, {"23", "italic"}, {"4", "underline"},
        {"21", "underline"}, {"24", "underline"}, {"5", "blink"}, {"6", "blink"}, {"25", "blink"},
        {"7", "inverse"}, {"27", "inverse"}, {"8", "hidden"}, {"28", "hidden"}, {"9", "strike"},
        {"29", "strike"}, {"53", "overline"}, {"55", "overline"}, {"39", "fg"}, {"49", "bg"},
        {"59", "underline colour"}};
    const auto flag = flags.find(field);
    if (flag != flags.end()) {
        return std::string(flag->second);
    }
    if (field.size() > 2 && field.substr(0, 2) == "4:") {
        return "underline";
    }
    if (field.size() == 2 && field[1] >= '0' && field[1] <= '7') {
        if (field[0] == '3' || field[0] == '9') {
            return "fg";
        }
        if (field[0] == '4') {
            return "bg";
        }
    }
    if (field.size() == 3 && field.substr(0, 2) == "10" && field[2] >= '0' && field[2] <= '7') {
        return "bg";
    }
    return {};
}

// Reads the attributes the SGR sequences of a pen set, after its first
// byte. False for a reset or a parameter not known here.
bool read_attributes(std::string_view pen, Attributes& attributes)
{
    for (std::size_t at = pen.find(ESCAPE); at != std::string_view::npos; at = pen.find(ESCAPE, at + 1)) {
        const std::size_t end = pen.find('m', at);
        const std::string_view parameters = pen.substr(at + 2, end - at - 2);
        std::size_t start = 0;
        while (start <= parameters.size()) {
            std::size_t stop = parameters.find(';', start);
            stop = stop == std::string_view::npos ? parameters.size() : stop;
            std::string_view field = parameters.substr(start, stop - start);
            static const std::map<std::string_view, std::string_view> colours = {
                {"38", "fg"}, {"48", "bg"}, {"58", "underline colour"}};
            const auto colour = colours.find(field.substr(0, 2));
            if (colour != colours.end() && (field.size() == 2 || field[2] == ':')) {
                if (field.size() == 2) {  // 5 and an index follow, or 2 and three values
                    const std::size_t next = parameters.find(';', stop + 1);
                    const bool indexed = parameters.substr(stop + 1, next - stop - 1) == "5";
                    std::size_t values_end = stop;
                    for (int values = indexed ? 2 : 4; values > 0 && values_end != std::string_view::npos; --values) {
                        values_end = parameters.find(';', values_end + 1);
                    }
                    values_end = values_end == std::string_view::npos ? parameters.size() : values_end;
                    field = parameters.substr(start, values_end - start);
                    stop = values_end;
                }
                attributes[std::string(colour->second)] = std::string(field);
            } else if (field == "22") {
                attributes["bold"] = "22";
                attributes["dim"] = "22";
            } else {
                const std::string attribute = attribute_of(field);
                if (attribute.empty()) {
                    return false;
                }
                attributes[attribute] = std::string(field);
            }
            start = stop + 1;
        }
    }
    return true;
}

void append_sgr(std::string& out, std::string_view parameters)
{
    out += "\x1b[";
    out += parameters;
    out += 'm';
}

// The sequences that change the attributes `from` sets to those `to` sets,
// both over the same colours: possible when `to` sets every attribute
// `from` does, since nothing but a reset takes one back to what is
// inherited. Bold and dim are turned off together (22), so both must be set
// where one is turned off.
bool change_attributes(const std::string& from, const std::string& to, std::string& out)
{
    Attributes shown;
    Attributes wanted;
    if (!read_attributes(from, shown) || !read_attributes(to, wanted)) {
        return false;
    }
    for (const auto& attribute : shown) {
        if (wanted.count(attribute.first) == 0) {
            return false;
        }
    }
    const auto changes = [&](const char* name) {
        const auto found = wanted.find(name);
        return found != wanted.end() && shown[name] != found->second;
    };
    std::string sequences;
    if (changes("bold") || changes("dim")) {
        const bool off = wanted["bold"] == "22" || wanted["dim"] == "22";
        if (off && (wanted.count("bold") == 0 || wanted.count("dim") == 0 ||
                    wanted["bold"].empty() || wanted["dim"].empty())) {
            return false;
        }
        if (off) {
            append_sgr(sequences, "22");
        }
        for (const char* name : {"bold", "dim"}) {
            if (wanted[name] != "22" && (off || changes(name))) {
                append_sgr(sequences, wanted[name]);
            }
        }
    }
    for (const auto& attribute : wanted) {
        if (attribute.first != "bold" && attribute.first != "dim" && changes(attribute.first.c_str())) {
            append_sgr(sequences, attribute.second);
        }
    }
    out += sequences;
    return true;
}

void append_number(std::string& out, std::size_t value)
{
    out += std::to_string(value);
}

// The final byte of the SGR sequence at `at`, which ends before `end` and
// is shorter than MAX_SEQUENCE, with a bit in `seen` for each kind of
// parameter byte in it, from '0' on; null when no such sequence is there.
const char* sgr_final_byte(const char* at, const char* end, unsigned& seen)
{
    if (end - at < 3 || at[0] != ESCAPE || at[1] != '[') {
        return nullptr;
    }
    // Most are one number of one or two digits.
    const unsigned first = static_cast<unsigned char>(at[2]) - unsigned{'0'};
    if (end - at >= 5 && first <= 9) {
        const unsigned second = static_cast<unsigned char>(at[3]) - unsigned{'0'};
        if (at[3] == 'm') {
            seen = 1u << first;
            return at + 3;
        }
        if (second <= 9 && at[4] == 'm') {
            seen = 1u << first | 1u << second;
            return at + 4;
        }
    }
    const char* final_byte = at + 2;
    for (; final_byte < end; ++final_byte) {
        const unsigned kind = static_cast<unsigned char>(*final_byte) - unsigned{'0'};
        if (kind > unsigned{';' - '0'}) {
            break;
        }
        seen |= 1u << kind;
    }
    if (final_byte >= end || *final_byte != 'm' ||
        final_byte - at >= static_cast<std::ptrdiff_t>(MAX_SEQUENCE)) {
        return nullptr;
    }
    return final_byte;
}

}  // namespace

// Finds the bytes that are not printable ASCII, looking at BLOCK bytes at
// a time and keeping what it saw, so that the short runs of characters
// between sequences cost no new look.
class LineCells::Specials {
public:
    Specials(const char* begin, const char* end) : block_(begin), end_(end) { look(); }

    // The first byte from `at` on that is not printable ASCII, or the end
    // (the bytes past it are marked).
    const char* next(const char* at)
    {
        while (at < end_) {
            if (at - block_ >= static_cast<std::ptrdiff_t>(BLOCK)) {  // `at` only moves on
                block_ = at;
                look();
            }
            const std::uint64_t marks = marks_ >> (at - block_);
            if (marks != 0) {
                return at + __builtin_ctzll(marks);
            }
            at = block_ + BLOCK;
        }
        return end_;
    }

private:
    static constexpr std::size_t BLOCK = 64;

    // Marks the bytes of the block, and those past the end as if they were
    // not printable.
    void look()
    {
        marks_ = 0;
        if (end_ - block_ >= static_cast<std::ptrdiff_t>(BLOCK)) {
            for (std::size_t part = 0; part < BLOCK; part += VECTOR) {
                marks_ |= std::uint64_t{not_printable(block_ + part)} << part;
            }
            return;
        }
        const auto size = static_cast<std::size_t>(end_ - block_);
        for (std::size_t i = 0; i < BLOCK; ++i) {
            const bool printable = i < size && block_[i] >= 0x20 && block_[i] < 0x7f;
            marks_ |= static_cast<std::uint64_t>(printable ? 0 : 1) << i;
        }
    }

    const char* block_;
    const char* end_;
    std::uint64_t marks_ = 0;
};

void LineCells::clear()
{
    cells_.clear();
    cursor_ = 0;
    redrawn_ = false;
    stop_ = Stop::none;
    rest_ = 0;
    state_ = State::ground;
    held_.clear();
    utf8_left_ = 0;
    wide_written_ = false;
    background_set_ = false;
    pen_ = line_start_pen();
    pen_known_ = false;
    pens_.clear();
    pen_ids_.clear();
}

std::string LineCells::start_pen()
{
    return line_start_pen();
}

std::string LineCells::reset_pen()
{
    return std::string(1, ABSOLUTE) + std::string(RESET_CODE);
}

std::string LineCells::compose(const std::string& before, const std::string& pen)
{
    if (pen[0] != RELATIVE) {
        return pen;
    }
    // A line starts with WHITE_CODE: once is enough where the one before
    // ends with it.
    const bool again = ends_with(before, WHITE_CODE) && std::string_view(pen).substr(1, WHITE_CODE.size()) == WHITE_CODE;
    return before + pen.substr(again ? 1 + WHITE_CODE.size() : 1);
}

bool LineCells::pen_after(std::string_view bytes, std::string& pen)
{
    for (std::size_t at = bytes.find(ESCAPE); at != std::string_view::npos; at = bytes.find(ESCAPE, at + 1)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] == '8' || bytes[at + 1] == 'c') {
            return false;
        }
        if (bytes[at + 1] != '[') {
            continue;  // saving the cursor, a title, a character set: the colours stay
        }
        std::size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x40) {
            ++end;
        }
        if (end >= bytes.size()) {
            return false;
        }
        const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        if (bytes[end] == 'p' && parameters.find('!') != std::string_view::npos) {
            return false;  // a soft reset
        }
        const std::string_view sequence = bytes.substr(at, end + 1 - at);
        at = end;
        if (bytes[end] != 'm' || ends_with(pen, sequence)) {
            continue;
        }
        if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
            return false;  // a private form
        }
        if (sgr_resets(parameters)) {
            pen.assign(1, ABSOLUTE);
        }
        pen += sequence;
        if (pen.size() > MAX_PEN) {
            return false;
        }
    }
    return true;
}

void LineCells::resume(std::size_t column, const std::string& pen)
{
    cursor_ = column;
    pen_ = pen;
    pen_known_ = false;
    stop_ = Stop::none;
    rest_ = 0;
    state_ = State::ground;
    held_.clear();
    utf8_left_ = 0;
}

void LineCells::rebase(const std::string& before)
{
    for (std::string& pen : pens_) {
        pen = compose(before, pen);
    }
    pen_ = compose(before, pen_);
    pen_known_ = false;
    pen_ids_.clear();
    for (std::uint32_t id = 0; id < pens_.size(); ++id) {
        pen_ids_.emplace(pens_[id], id);
    }
}

bool LineCells::give_up(Stop why, std::size_t at)
{
    stop_ = why;
    rest_ = at;
    return false;
}

bool LineCells::apply(const char* bytes, std::size_t size)
{
    // Cut into pieces, so that the segments noted stay few.
    for (std::size_t at = 0; at < size; at += SEGMENTED_PIECE) {
        const std::size_t piece = std::min(SEGMENTED_PIECE, size - at);
        if (!apply_piece(bytes + at, piece)) {
            rest_ += at;
            return false;
        }
    }
    return true;
}

bool LineCells::apply_piece(const char* bytes, std::size_t size)
{
    if (state_ != State::ground || size < MANY_BYTES) {
        return apply_range(bytes, 0, size);
    }
    find_segments(bytes, size);
    std::size_t at = 0;
    for (const Segment& segment : segments_) {
        if (!segment.overwritten || wide_written_) {
            continue;
        }
        // The CR before the segment is applied with its colours, unless
        // the bytes before it leave a sequence or character unfinished.
        const std::size_t cr = segment.begin - 1;
        if ((at < cr && !apply_range(bytes, at, cr)) ||
            (state_ != State::ground && !apply_range(bytes, cr, segment.begin)) ||
            !apply_colours(bytes, segment)) {
            return false;
        }
        at = segment.end;
    }
    return apply_range(bytes, at, size);
}

// Notes the segments of `bytes` that follow a CR and hold only printable
// ASCII and SGR sequences, each with its width and its colours, and marks
// those that a later one, with only such segments between, overwrites
// whole: their characters need not be put in cells. Of each sequence is
// noted whether it resets fully, and the run of sequences with nothing
// between them that starts at the segment's last reset; in such a segment,
// the bytes that are not in a sequence are its characters.
void LineCells::find_segments(const char* bytes, std::size_t size)
{
    segments_.clear();
    const char* const end = bytes + size;
    const char* at = static_cast<const char*>(std::memchr(bytes, '\r', size));
    if (at == nullptr) {
        return;
    }
    Specials specials(at, end);
    Segment segment = segment_after(bytes, at);
    while ((at = specials.next(at + 1)) < end) {
        if (*at == '\r') {
            end_segment(segment, static_cast<std::size_t>(at - bytes));
            segment = segment_after(bytes, at);
            continue;
        }
        unsigned seen = 0;
        const char* final_byte = sgr_final_byte(at, end, seen);
        if (final_byte == nullptr) {
            segment.simple = false;
            at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
            if (at == nullptr) {
                break;
            }
            --at;  // the CR is read next
            continue;
        }
        const auto begin = static_cast<std::size_t>(at - bytes);
        const auto after = static_cast<std::size_t>(final_byte + 1 - bytes);
        // A single field (no ':' or ';') resets when it has no digit but 0.
        constexpr unsigned SEPARATORS = 3u << (':' - '0');
        constexpr unsigned NONZERO = 0x3feu;
        const bool resets = (seen & SEPARATORS) != 0
                                ? sgr_resets({at + 2, static_cast<std::size_t>(final_byte - at - 2)})
                                : (seen & NONZERO) == 0;
        if (resets) {
            segment.last_reset = begin;
            segment.reset_run_end = after;
        } else if (segment.reset_run_end == begin) {
            segment.reset_run_end = after;
        }
        // A field that sets a background has a 4 (40 to 48) or a 1 and a 0 (100 to 107).
        constexpr unsigned BACKGROUND_DIGITS = 1u << 4;
        constexpr unsigned BRIGHT_BACKGROUND_DIGITS = 3u;
        if (!background_set_ && ((seen & BACKGROUND_DIGITS) != 0 ||
                                 (seen & BRIGHT_BACKGROUND_DIGITS) == BRIGHT_BACKGROUND_DIGITS)) {
            background_set_ = background_after(false, {at + 2, static_cast<std::size_t>(final_byte - at - 2)});
        }
        segment.colours_end = after;
        segment.colours += after - begin;
        at = final_byte;
    }
    // The last segment is left out: it may go on in the next bytes.
    std::size_t widest_after = 0;  // of the simple segments after this one, up to one that is not
    for (auto later = segments_.rbegin(); later != segments_.rend(); ++later) {
        if (!later->simple) {
            widest_after = 0;
            continue;
        }
        later->overwritten = later->width <= widest_after;
        widest_after = std::max(widest_after, later->width);
    }
}

LineCells::Segment LineCells::segment_after(const char* bytes, const char* cr)
{
    return Segment{static_cast<std::size_t>(cr + 1 - bytes), 0, 0, NONE, 0, NONE, NONE, true, false};
}

// Notes the segment read up to `end`. Its fields are copied one by one:
// copied whole, the compiler reads the fields just written in pairs, which
// the processor cannot take from its stores, and waits for them.
void LineCells::end_segment(const Segment& segment, std::size_t end)
{
    Segment& noted = segments_.emplace_back();
    noted.begin = segment.begin;
    noted.end = end;
    noted.width = end - segment.begin - segment.colours;
    noted.last_reset = segment.last_reset;
    noted.colours = segment.colours;
    noted.colours_end = segment.colours_end;
    noted.reset_run_end = segment.reset_run_end;
    noted.simple = segment.simple && noted.width <= MAX_CELLS;
    noted.overwritten = false;
}

// A segment whose characters a later one overwrites: the CR before it
// takes the cursor back, and only its colours are applied. When the pen
// cannot grow too long, only the sequences from the last full reset on are
// read, which give the same colours.
// Makes the pen the SGR sequences of `sequences`, which follow each other
// from a full reset on; a sequence that repeats the one before it changes
// nothing and is left out, as run_sgr() does.
void LineCells::set_absolute_pen(std::string_view sequences)
{
    pen_.assign(1, ABSOLUTE);
    while (!sequences.empty()) {
        const std::size_t length = sequences.find('m') + 1;
        const std::string_view sequence = sequences.substr(0, length);
        if (!ends_with(pen_, sequence)) {
            pen_ += sequence;
        }
        sequences.remove_prefix(length);
    }
    pen_known_ = false;
}

bool LineCells::apply_colours(const char* bytes, const Segment& segment)
{
    cursor_ = 0;
    redrawn_ = true;
    const bool bounded = pen_.size() + segment.colours <= MAX_PEN;
    if (segment.colours == 0) {
        return true;
    }
    if (bounded && segment.last_reset != NONE && segment.reset_run_end == segment.colours_end) {
        // The sequences from the last full reset on stand together; a
        // progress display often repeats them, leaving the pen as it was.
        const std::string_view tail(bytes + segment.last_reset, segment.colours_end - segment.last_reset);
        if (pen_.size() != tail.size() + 1 || pen_[0] != ABSOLUTE ||
            std::memcmp(pen_.data() + 1, tail.data(), tail.size()) != 0) {
            set_absolute_pen(tail);
        }
        return true;
    }
    const char* at = bytes + (bounded && segment.last_reset != NONE ? segment.last_reset : segment.begin);
    const char* const end = bytes + segment.end;
    for (const char* escape = at; (escape = static_cast<const char*>(
                                       std::memchr(escape, ESCAPE, static_cast<std::size_t>(end - escape)))) != nullptr;) {
        const char* final_byte = static_cast<const char*>(std::memchr(escape, 'm', static_cast<std::size_t>(end - escape)));
        const std::size_t length = static_cast<std::size_t>(final_byte + 1 - escape);
        if (bounded && escape == at && segment.last_reset != NONE) {
            pen_.assign(1, ABSOLUTE);
        }
        if (bounded) {
            if (!ends_with(pen_, std::string_view(escape, length))) {  // as run_sgr does
                pen_.append(escape, length);
            }
            pen_known_ = false;
        } else {
            held_.assign(escape, length);
            if (!run_sgr(static_cast<std::size_t>(final_byte - bytes))) {
                return false;
            }
        }
        escape = final_byte + 1;
    }
    return true;
}

bool LineCells::apply_range(const char* bytes, std::size_t at, std::size_t size)
{
    while (at < size) {
        if (state_ == State::ground) {
            const std::size_t run = at + printable_run(bytes + at, bytes + size);
            if (run > at) {
                if (!put_ascii(bytes + at, run - at, at)) {
                    return false;
                }
                at = run;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        bool ok = true;
        switch (state_) {
        case State::ground: ok = ground_byte(byte, at); break;
        case State::escape: ok = escape_byte(byte, at); break;
        case State::charset:
            ok = byte == 'B' ? (held_.clear(), state_ = State::ground, true)
                             : give_up(Stop::unknown, at);
            break;
        case State::csi: ok = csi_byte(byte, at); break;
        case State::osc:
        case State::osc_escape: ok = osc_byte(byte, at); break;
        case State::utf8: ok = utf8_byte(byte, at); break;
        }
        if (!ok) {
            return false;
        }
        ++at;
    }
    return true;
}

bool LineCells::ground_byte(unsigned char byte, std::size_t at)
{
    switch (byte) {
    case '\r':
        cursor_ = 0;
        redrawn_ = true;
        return true;
    case '\b':
        cursor_ -= cursor_ > 0 ? 1 : 0;
        redrawn_ = true;
        return true;
    case '\t':
        cursor_ = (cursor_ / TAB + 1) * TAB;
        return true;
    case '\a':
        return true;  // a bell changes no cell
    case ESCAPE:
        held_.assign(1, ESCAPE);
        state_ = State::escape;
        return true;
    default:
        break;
    }
    if (byte < 0x80) {
        return give_up(Stop::unknown, at);  // another control, or DEL
    }
    held_.assign(1, static_cast<char>(byte));
    if (byte >= 0xc2 && byte <= 0xdf) {
        code_point_ = byte & 0x1fu;
        utf8_left_ = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        code_point_ = byte & 0x0fu;
        utf8_left_ = 2;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        code_point_ = byte & 0x07u;
        utf8_left_ = 3;
    } else {
        held_.clear();
        return give_up(Stop::unknown, at);  // not the start of a UTF-8 character
    }
    state_ = State::utf8;
    return true;
}

bool LineCells::utf8_byte(unsigned char byte, std::size_t at)
{
    if ((byte & 0xc0u) != 0x80) {
        return give_up(Stop::unknown, at);
    }
    held_ += static_cast<char>(byte);
    code_point_ = code_point_ << 6 | (byte & 0x3fu);
    if (--utf8_left_ > 0) {
        return true;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const std::size_t size = held_.size();
    const bool overlong = (size == 3 && code_point_ < 0x800) || (size == 4 && code_point_ < 0x10000);
    if (overlong || (code_point_ >= 0xd800 && code_point_ <= 0xdfff) || code_point_ > 0x10ffff) {
        return give_up(Stop::unknown, at + 1);
    }
    state_ = State::ground;
    std::string bytes;
    bytes.swap(held_);
    if (!put_char(code_point_, bytes.data(), bytes.size(), at)) {
        held_.swap(bytes);
        rest_ = at + 1;
        return false;
    }
    return true;
}

bool LineCells::escape_byte(unsigned char byte, std::size_t at)
{
    held_ += static_cast<char>(byte);
    if (byte == '[') {
        state_ = State::csi;
        return true;
    }
    if (byte == ']') {
        state_ = State::osc;
        return true;
    }
    if (byte == '(') {
        state_ = State::charset;  // ESC ( B, the ASCII set, changes no cell
        return true;
    }
    if (byte == '7' || byte == '8') {
        state_ = State::ground;  // saving or restoring the cursor: held_ holds it
        return give_up(Stop::cross, at + 1);
    }
    held_.pop_back();
    return give_up(Stop::unknown, at);
}

bool LineCells::csi_byte(unsigned char byte, std::size_t at)
{
    if (byte < 0x20 || byte > 0x7e || held_.size() >= MAX_SEQUENCE) {
        return give_up(Stop::unknown, at);
    }
    held_ += static_cast<char>(byte);
    if (byte < 0x40) {
        return true;  // a parameter or an intermediate byte
    }
    state_ = State::ground;
    return run_csi(at);
}

bool LineCells::osc_byte(unsigned char byte, std::size_t at)
{
    if (held_.size() >= MAX_TITLE) {
        return give_up(Stop::unknown, at);
    }
    held_ += static_cast<char>(byte);
    const bool ends = byte == '\a' || (state_ == State::osc_escape && byte == '\\');
    if (!ends) {
        state_ = byte == ESCAPE ? State::osc_escape
                                : (state_ == State::osc_escape ? State::osc : state_);
        if (state_ == State::osc && held_.size() > 1 && held_[held_.size() - 2] == ESCAPE) {
            held_.pop_back();
            return give_up(Stop::unknown, at);  // an escape that does not end the title
        }
        return true;
    }
    // Only window titles (0, 1, 2) change no cell; a link (8) does.
    const std::string_view body = std::string_view(held_).substr(2);
    const bool title = body.size() >= 2 && body[0] >= '0' && body[0] <= '2' && body[1] == ';';
    if (!title) {
        held_.pop_back();
        return give_up(Stop::unknown, at);
    }
    held_.clear();
    state_ = State::ground;
    return true;
}

bool LineCells::run_csi(std::size_t at)
{
    const char final_byte = held_.back();
    const std::string_view parameters = std::string_view(held_).substr(2, held_.size() - 3);
    if (final_byte == 'm') {
        return run_sgr(at);
    }
    if ((final_byte == 'l' || final_byte == 'h') &&
        (parameters == "?25" || parameters == "?12")) {
        held_.clear();
        return true;  // the cursor shown or hidden, or its blinking
    }
    unsigned value = 0;
    if (!one_number(parameters, value)) {
        return give_up(Stop::unknown, at + 1);
    }
    const std::size_t count = value == 0 ? 1 : value;
    switch (final_byte) {
    case 'K':
        if (value > 2 || background_possible()) {
            return give_up(Stop::unknown, at + 1);
        }
        erase(value == 0 ? cursor_ : 0, value == 1 ? cursor_ + 1 : cells_.size());
        break;
    case 'G': cursor_ = count - 1; break;
    case 'C': cursor_ += count; break;
    case 'D': cursor_ -= std::min(cursor_, count); break;
    case 'A':
    case 'F': return give_up(Stop::cross, at + 1);  // held_ holds the sequence
    default: return give_up(Stop::unknown, at + 1);
    }
    if (cursor_ > MAX_CELLS) {
        return give_up(Stop::too_wide, at + 1);
    }
    held_.clear();
    redrawn_ = true;
    return true;
}

bool LineCells::run_sgr(std::size_t at)
{
    const std::string_view parameters = std::string_view(held_).substr(2, held_.size() - 3);
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
        return give_up(Stop::unknown, at + 1);  // a private form
    }
    background_set_ = background_set_ || background_after(false, parameters);
    if (sgr_resets(parameters)) {
        pen_.assign(1, ABSOLUTE);
    } else if (ends_with(pen_, held_)) {
        held_.clear();  // the same sequence again changes nothing
        return true;
    } else if (pen_.size() + held_.size() > MAX_PEN) {
        return give_up(Stop::unknown, at + 1);
    }
    pen_ += held_;
    pen_known_ = false;
    held_.clear();
    return true;
}

std::uint32_t LineCells::pen_id()
{
    if (pen_known_) {
        return pen_id_;
    }
    if (pens_.size() >= MANY_PENS) {
        collect_pens();
    }
    const auto found = pen_ids_.find(pen_);
    if (found != pen_ids_.end()) {
        pen_id_ = found->second;
    } else {
        pen_id_ = static_cast<std::uint32_t>(pens_.size());
        pens_.push_back(pen_);
        pen_ids_.emplace(pen_, pen_id_);
    }
    pen_known_ = true;
    return pen_id_;
}

// Keeps only the pens that cells still show, renumbered.
void LineCells::collect_pens()
{
    std::vector<std::uint32_t> renumbered(pens_.size(), UINT32_MAX);
    std::vector<std::string> kept;
    for (Cell& cell : cells_) {
        if (cell.width == 0 || cell.width == RIGHT_HALF) {
            continue;
        }
        if (renumbered[cell.pen] == UINT32_MAX) {
            renumbered[cell.pen] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(std::move(pens_[cell.pen]));
        }
        cell.pen = renumbered[cell.pen];
    }
    pens_ = std::move(kept);
    pen_ids_.clear();
    for (std::uint32_t id = 0; id < pens_.size(); ++id) {
        pen_ids_.emplace(pens_[id], id);
    }
}

void LineCells::empty_cell(std::size_t column)
{
    cells_[column].width = 0;
    cells_[column].size = 0;
}

// Before a column is written: the other half of a wide character there is
// emptied too, as a terminal does.
void LineCells::free_column(std::size_t column)
{
    Cell& cell = cells_[column];
    if (cell.width == RIGHT_HALF && column > 0) {
        empty_cell(column - 1);
    } else if (cell.width == 2 && column + 1 < cells_.size()) {
        empty_cell(column + 1);
    }
}

bool LineCells::make_columns(std::size_t end, std::size_t at)
{
    if (end > MAX_CELLS) {
        return give_up(Stop::too_wide, at);
    }
    if (end > cells_.size()) {
        cells_.resize(end, Cell{0, 0, 0, {}});
    }
    return true;
}

// Whether the colours in force may hold a background.
bool LineCells::background_possible() const
{
    bool background = pen_[0] == RELATIVE && background_inherited_;
    for_each_sgr(std::string_view(pen_).substr(1), [&background](std::string_view parameters) {
        background = background_after(background, parameters);
    });
    return background;
}

// Whether writing the columns from `from` to `to` empties half of a wide
// character that they do not cover whole.
bool LineCells::splits_wide(std::size_t from, std::size_t to) const
{
    return wide_written_ && ((from < cells_.size() && cells_[from].width == RIGHT_HALF) ||
                             (to > 0 && to - 1 < cells_.size() && cells_[to - 1].width == 2));
}

void LineCells::erase(std::size_t from, std::size_t to)
{
    to = std::min(to, cells_.size());
    if (from >= to) {
        return;
    }
    free_column(from);
    free_column(to - 1);
    for (std::size_t column = from; column < to; ++column) {
        empty_cell(column);
    }
}

bool LineCells::put_ascii(const char* bytes, std::size_t size, std::size_t at)
{
    if (!make_columns(cursor_ + size, at)) {
        return false;
    }
    if (splits_wide(cursor_, cursor_ + size) && background_possible()) {
        return give_up(Stop::unknown, at);
    }
    const std::uint32_t pen = pen_id();
    free_column(cursor_);
    free_column(cursor_ + size - 1);
    Cell* cell = cells_.data() + cursor_;
    for (std::size_t i = 0; i < size; ++i, ++cell) {
        cell->pen = pen;
        cell->width = 1;
        cell->size = 1;
        cell->bytes[0] = bytes[i];
    }
    cursor_ += size;
    return true;
}

bool LineCells::put_char(char32_t code_point, const char* bytes, std::size_t size, std::size_t at)
{
    const int width = cell_width(code_point);
    if (width < 0) {
        return give_up(Stop::unknown, at + 1);
    }
    if (width == 0) {  // joins the character to the left of the cursor
        std::size_t column = cursor_;
        if (column > 0 && column <= cells_.size() && cells_[column - 1].width == RIGHT_HALF) {
            --column;
        }
        if (column == 0 || column > cells_.size()) {
            return give_up(Stop::unknown, at + 1);
        }
        Cell& cell = cells_[column - 1];
        if (cell.width == 0 || cell.size + size > sizeof cell.bytes) {
            return give_up(Stop::unknown, at + 1);
        }
        std::memcpy(cell.bytes + cell.size, bytes, size);
        cell.size = static_cast<std::uint8_t>(cell.size + size);
        return true;
    }
    const auto columns = static_cast<std::size_t>(width);
    if (!make_columns(cursor_ + columns, at + 1)) {
        return false;
    }
    if (splits_wide(cursor_, cursor_ + columns) && background_possible()) {
        return give_up(Stop::unknown, at + 1);
    }
    free_column(cursor_);
    free_column(cursor_ + columns - 1);
    Cell& cell = cells_[cursor_];
    cell.pen = pen_id();
    cell.width = static_cast<std::uint8_t>(columns);
    cell.size = static_cast<std::uint8_t>(size);
    std::memcpy(cell.bytes, bytes, size);
    if (columns == 2) {
        cells_[cursor_ + 1] = Cell{cell.pen, RIGHT_HALF, 0, {}};
        wide_written_ = true;
    }
    cursor_ += columns;
    return true;
}

// The bytes that change the colours `from` to `to`: those `to` adds to
// `from`, or, when `to` stands alone, `to` whole, or, when both are relative
// to the same colours, those that set again what `to` sets otherwise. False
// when none does.
bool LineCells::write_pen(const std::string& from, const std::string& to, std::string& out) const
{
    if (to.size() >= from.size() && to.compare(0, from.size(), from) == 0) {
        out.append(to, from.size());
        return true;
    }
    if (to[0] == ABSOLUTE) {
        out.append(to, 1);
        return true;
    }
    return from[0] == RELATIVE && change_attributes(from, to, out);
}

bool LineCells::write(std::string& out)
{
    return write_from(line_start_pen(), pen_, out);
}

bool LineCells::write_from(const std::string& before, const std::string& end, std::string& out)
{
    const std::size_t start = out.size();
    out += WHITE_CODE;
    std::string shown = compose(before, line_start_pen() + std::string(WHITE_CODE));
    std::size_t gap = 0;
    for (const Cell& cell : cells_) {
        if (cell.width == RIGHT_HALF) {
            continue;
        }
        if (cell.width == 0) {
            ++gap;
            continue;
        }
        if (gap > 0) {  // cells never written stay empty: the cursor moves over them
            out += "\x1b[";
            append_number(out, gap);
            out += 'C';
            gap = 0;
        }
        const std::string& pen = pens_[cell.pen];
        if (pen != shown) {
            if (!write_pen(shown, pen, out)) {
                out.resize(start);
                return false;
            }
            shown = pen;
        }
        out.append(cell.bytes, cell.size);
    }
    if (end != shown && !write_pen(shown, end, out)) {
        out.resize(start);
        return false;
    }
    return true;
}

void LineCells::write_anyway(std::string& out, bool cursor_back)
{
    write_anyway_from(line_start_pen(), pen_, out);
    if (!cursor_back) {
        return;
    }
    out += '\r';
    if (cursor_ > 0) {
        out += "\x1b[";
        append_number(out, cursor_);
        out += 'C';
    }
}

void LineCells::write_anyway_from(const std::string& before, const std::string& end,
                                  std::string& out)
{
    if (!write_from(before, end, out)) {
        // The cells' colours cannot all be written out in order: they are
        // shown from the colours in force at the end instead.
        out += WHITE_CODE;
        for (const Cell& cell : cells_) {
            if (cell.width == 0) {
                out += ' ';
            } else if (cell.width != RIGHT_HALF) {
                out.append(cell.bytes, cell.size);
            }
        }
        out += RESET_CODE;
        out += WHITE_CODE;
        out.append(end, 1);
    }
}

namespace {

// Whether a line's bytes hold a redraw: a CR, a BS, or an escape sequence
// ending in K, G, C or D. A line without one is written as it came.
bool has_redraw(std::string_view line)
{
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char byte = line[at];
        if (byte == '\r' || byte == '\b') {
            return true;
        }
        if (byte != ESCAPE || at + 1 >= line.size() || line[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        while (end < line.size() && line[end] >= 0x20 && line[end] < 0x40) {
            ++end;
        }
        if (end < line.size() && std::strchr("KGCD", line[end]) != nullptr && line[end] != '\0') {
            return true;
        }
        at = end - 1;
    }
    return false;
}

// A byte as an unsigned value, for arithmetic on vectors of unsigned bytes.
constexpr unsigned char byte(int value)
{
    return static_cast<unsigned char>(value);
}

// Of bytes loaded in vectors, with the byte before and after each, marks
// in `marks` those that may start a field setting a background: a 4 that
// 0 to 8 follows, or a 1 that 0 follows, behind '[' or ';' (behind ':'
// stand the values of a colour, and the times of log lines). For
// vectors of any width; always inlined, so that it takes the instructions
// of its caller (and, taking vectors by reference, never passes one by
// value).
template <typename V, typename Unsigned>
__attribute__((always_inline)) inline void mark_background_fields(const V& bytes, const V& before, const V& after,
                                                                  V& marks)
{
    const auto field_start = (before == '[') | (before == ';');
    const auto forty = reinterpret_cast<V>(bytes == '4') &
                       reinterpret_cast<V>(reinterpret_cast<Unsigned>(after) - byte('0') <= byte(8));
    const auto hundred = (bytes == '1') & (after == '0');
    marks |= reinterpret_cast<V>(field_start & (forty | hundred));
}

// A bit for each of the sixteen bytes at `at` that may start a field
// setting a background (see maybe_redraws()).
unsigned maybe_background(const char* at)
{
    Vector bytes;
    Vector before;
    Vector after;
    load_around(at, bytes, before, after);
    Vector marks{};
    mark_background_fields<Vector, UnsignedVector>(bytes, before, after, marks);
    return marked_bits(marks);
}

bool is_parameter(char byte)
{
    return byte >= '0' && byte <= ';';
}

// Whether the byte at `at` is among the parameters of an SGR sequence that
// leaves a background in force.
bool in_background_sgr(std::string_view bytes, std::size_t at)
{
    std::size_t begin = at;
    while (begin > 0 && is_parameter(bytes[begin - 1])) {
        --begin;
    }
    if (begin < 2 || bytes[begin - 1] != '[' || bytes[begin - 2] != ESCAPE) {
        return false;
    }
    std::size_t end = at;
    while (end < bytes.size() && is_parameter(bytes[end])) {
        ++end;
    }
    return end < bytes.size() && bytes[end] == 'm' && background_after(false, bytes.substr(begin, end - begin));
}

// Whether an SGR sequence among `bytes` leaves a background in force.
// Sixteen bytes are looked at together for the fields that may set one.
bool sets_background(std::string_view bytes)
{
    std::size_t at = 1;
    for (; at + VECTOR < bytes.size(); at += VECTOR) {
        for (unsigned marks = maybe_background(bytes.data() + at); marks != 0; marks &= marks - 1) {
            if (in_background_sgr(bytes, at + static_cast<std::size_t>(__builtin_ctz(marks)))) {
                return true;
            }
        }
    }
    for (; at + 1 < bytes.size(); ++at) {
        const char before = bytes[at - 1];
        const bool field_start = before == '[' || before == ';';
        const bool may = (bytes[at] == '4' && bytes[at + 1] >= '0' && bytes[at + 1] <= '8') ||
                         (bytes[at] == '1' && bytes[at + 1] == '0');
        if (field_start && may && in_background_sgr(bytes, at)) {
            return true;
        }
    }
    return false;
}

// Whether a line's bytes leave the line: ESC 7, ESC 8, or an escape sequence
// ending in A or F.
bool leaves_line(std::string_view line)
{
    for (std::size_t at = line.find(ESCAPE); at != std::string_view::npos && at + 1 < line.size();
         at = line.find(ESCAPE, at + 1)) {
        if (line[at + 1] == '7' || line[at + 1] == '8') {
            return true;
        }
        if (line[at + 1] != '[') {
            continue;
        }
        std::size_t end = at + 2;
        while (end < line.size() && line[end] >= 0x20 && line[end] < 0x40) {
            ++end;
        }
        if (end < line.size() && (line[end] == 'A' || line[end] == 'F')) {
            return true;
        }
    }
    return false;
}

// A bit for each of the sixteen bytes at `at` that may redraw: a CR that no
// line feed follows, a BS, a byte from A to K (K, G, C, D, A or F end a
// sequence that erases or moves the cursor) behind a digit, ':', ';' or
// '[', and a 7 or 8 behind an escape, which saves or restores the cursor.
// The byte before `at` and the one after the sixteen are read too. The CR
// of a line end is left out here: marked, it would cost a look and a
// missed branch for every line. With WATCH, also each byte that may start
// a field setting a background: a 4 that 0 to 8 follows, or a 1 that 0
// follows, behind '[' or ';'.
template <bool WATCH>
unsigned maybe_redraws(const char* at)
{
    Vector bytes;
    Vector before;
    Vector after;
    load_around(at, bytes, before, after);
    // Each range is looked at as one unsigned comparison.
    const auto final_byte = reinterpret_cast<UnsignedVector>(bytes) - byte('A') <= byte('K' - 'A');
    const auto parameter = reinterpret_cast<Vector>(reinterpret_cast<UnsignedVector>(before) - byte('0') <= byte(';' - '0')) |
                           reinterpret_cast<Vector>(before == '[');
    const auto controls = ((bytes == '\r') & (after != '\n')) | (bytes == '\b');
    const auto saves = reinterpret_cast<Vector>(reinterpret_cast<UnsignedVector>(bytes) - byte('7') <= byte(1)) &
                       reinterpret_cast<Vector>(before == ESCAPE);
    auto marks = reinterpret_cast<Vector>(controls | saves | (reinterpret_cast<Vector>(final_byte) & parameter));
    if (WATCH) {
        mark_background_fields<Vector, UnsignedVector>(bytes, before, after, marks);
    }
    return marked_bits(marks);
}

// The first block of VECTOR bytes from `at` on, with more than VECTOR
// bytes left before `end`, in which maybe_redraws() marks a byte, with
// its marks in `marks`; 0 and the block where no more are left when none
// is marked. The loop calls nothing, so that its constants stay in
// registers.
template <bool WATCH>
__attribute__((always_inline)) inline const char* first_marked(const char* at, const char* end, unsigned& marks)
{
    for (; end - at > static_cast<std::ptrdiff_t>(VECTOR); at += VECTOR) {
        marks = maybe_redraws<WATCH>(at);
        if (marks != 0) {
            return at;
        }
    }
    marks = 0;
    return at;
}

// Whether the byte at `at`, between `begin` and `end`, redraws: a lone CR,
// a BS, the last byte of a sequence that erases or moves the cursor, or of
// one that saves or restores it.
bool redraws_at(const char* begin, const char* at, const char* end)
{
    const char c = *at;
    if (c == '\r') {
        return end - at < 2 || at[1] != '\n';
    }
    if (c == '\b') {
        return true;
    }
    if (c == '7' || c == '8') {
        return at > begin && at[-1] == ESCAPE;
    }
    if (c != 'K' && c != 'G' && c != 'C' && c != 'D' && c != 'A' && c != 'F') {
        return false;
    }
    const char* start = at;
    while (start > begin && start[-1] >= 0x20 && start[-1] < 0x40) {
        --start;
    }
    return start - begin >= 2 && start[-1] == '[' && start[-2] == ESCAPE;
}

// Whether the byte at `at` redraws, or, with `watch`, is in an SGR sequence
// that leaves a background in force.
bool stops_at(const char* begin, const char* at, const char* end, bool watch)
{
    return redraws_at(begin, at, end) ||
           (watch && in_background_sgr(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                                       static_cast<std::size_t>(at - begin)));
}

// The first byte from `at` to `end` where stops_at() holds, or `end`;
// `begin`, where the bytes start, is the first byte that may be read before
// `at`.
template <bool WATCH>
const char* first_stop_from(const char* begin, const char* at, const char* end)
{
    if (at == begin) {
        if (at < end && stops_at(begin, at, end, WATCH)) {
            return at;
        }
        ++at;
    }
    for (; end - at > static_cast<std::ptrdiff_t>(VECTOR); at += VECTOR) {
        unsigned marks = 0;
        at = first_marked<WATCH>(at, end, marks);
        if (marks == 0) {
            break;
        }
        for (; marks != 0; marks &= marks - 1) {
            const char* mark = at + __builtin_ctz(marks);
            if (stops_at(begin, mark, end, WATCH)) {
                return mark;
            }
        }
    }
    for (; at < end; ++at) {
        if (stops_at(begin, at, end, WATCH)) {
            return at;
        }
    }
    return end;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Vectors of thirty-two bytes, where the processor has them (AVX2): the
// scan for redraws then looks at twice as many bytes for each operation.
#define WIDE_VECTORS 1
using WideVector = char __attribute__((vector_size(2 * VECTOR)));
using UnsignedWideVector = unsigned char __attribute__((vector_size(2 * VECTOR)));

// The wide scan classifies each byte by table look-ups, one for each half
// of the byte (which the processor does for thirty-two bytes in one
// instruction): each bit of a class is a set of bytes whose high halves
// and low halves take given values. A byte is marked where the class of
// the byte itself, of the byte before it and of the byte after it share a
// bit: a bit stands for one kind of mark, and for what each of the three
// bytes must be for it.
struct NibbleSet {
    unsigned highs;  // bit n: a high half of n is in the set
    unsigned lows;
};

constexpr unsigned nibbles(unsigned from, unsigned to)
{
    return (2u << to) - (1u << from);
}

constexpr unsigned EVERY_NIBBLE = 0xffff;
constexpr NibbleSet ANY_BYTE{EVERY_NIBBLE, EVERY_NIBBLE};
constexpr NibbleSet NO_BYTE{0, 0};

// The kinds of marks, one bit each, and the bytes each wants, for the byte
// itself, the byte before it and the byte after it. A lone CR takes two
// bits: a byte after it that is not a line feed has a high half that is
// not 0, or a low half that is not A.
struct MarkBytes {
    NibbleSet self;
    NibbleSet before;
    NibbleSet after;
};
constexpr NibbleSet FINAL_BYTES{1u << 4, nibbles(1, 0xb)};  // 'A' to 'K'
constexpr NibbleSet FIELD_START{1u << 3 | 1u << 5, 1u << 0xb};  // ';' or '['
constexpr NibbleSet CARRIAGE_RETURN{1u << 0, 1u << 0xd};
constexpr MarkBytes MARK_KINDS[8] = {
    {FINAL_BYTES, {1u << 3, nibbles(0, 0xb)}, ANY_BYTE},  // behind '0' to ';'
    {FINAL_BYTES, {1u << 5, 1u << 0xb}, ANY_BYTE},        // behind '['
    {{1u << 3, nibbles(7, 8)}, {1u << 1, 1u << 0xb}, ANY_BYTE},  // '7' or '8' behind ESC
    {{1u << 0, 1u << 8}, ANY_BYTE, ANY_BYTE},                    // BS
    {{1u << 3, 1u << 4}, FIELD_START, {1u << 3, nibbles(0, 8)}},  // a 4 that 0 to 8 follows
    {{1u << 3, 1u << 1}, FIELD_START, {1u << 3, 1u << 0}},        // a 1 that 0 follows
    {CARRIAGE_RETURN, ANY_BYTE, {nibbles(1, 0xf), EVERY_NIBBLE}},
    {CARRIAGE_RETURN, ANY_BYTE, {EVERY_NIBBLE, EVERY_NIBBLE & ~(1u << 0xa)}},
};
// The marks for the fields that may set a background.
constexpr unsigned BACKGROUND_KINDS = 1u << 4 | 1u << 5;

struct NibbleTables {
    unsigned char high[32];  // each table twice, once for each half of a wide vector
    unsigned char low[32];
};

enum class Role { self, before, after };

constexpr NibbleTables nibble_tables(Role role, bool watch)
{
    NibbleTables tables{};
    for (unsigned kind = 0; kind < 8; ++kind) {
        const MarkBytes& mark = MARK_KINDS[kind];
        NibbleSet set = role == Role::self ? mark.self : role == Role::before ? mark.before : mark.after;
        if (role == Role::self && !watch && (BACKGROUND_KINDS >> kind & 1u) != 0) {
            set = NO_BYTE;
        }
        for (unsigned nibble = 0; nibble < 32; ++nibble) {
            tables.high[nibble] |= static_cast<unsigned char>((set.highs >> (nibble % 16) & 1u) << kind);
            tables.low[nibble] |= static_cast<unsigned char>((set.lows >> (nibble % 16) & 1u) << kind);
        }
    }
    return tables;
}

// The classes of the thirty-two bytes in `bytes`, by `tables`.
__attribute__((target("avx2"), always_inline)) inline WideVector classes(const WideVector& bytes,
                                                                       const NibbleTables& tables)
{
    WideVector high;
    WideVector low;
    std::memcpy(&high, tables.high, sizeof high);
    std::memcpy(&low, tables.low, sizeof low);
    const auto unsigned_bytes = reinterpret_cast<UnsignedWideVector>(bytes);
    const auto high_halves = reinterpret_cast<WideVector>(unsigned_bytes >> 4);
    const auto low_halves = reinterpret_cast<WideVector>(unsigned_bytes & 0x0f);
    return __builtin_ia32_pshufb256(high, high_halves) & __builtin_ia32_pshufb256(low, low_halves);
}

// maybe_redraws() for the thirty-two bytes at `at`.
template <bool WATCH>
__attribute__((target("avx2"))) std::uint32_t maybe_redraws_wide(const char* at)
{
    static constexpr NibbleTables SELF = nibble_tables(Role::self, WATCH);
    static constexpr NibbleTables BEFORE = nibble_tables(Role::before, WATCH);
    static constexpr NibbleTables AFTER = nibble_tables(Role::after, WATCH);
    WideVector bytes;
    WideVector before;
    WideVector after;
    std::memcpy(&bytes, at, sizeof bytes);
    std::memcpy(&before, at - 1, sizeof before);
    std::memcpy(&after, at + 1, sizeof after);
    const WideVector kinds = classes(bytes, SELF) & classes(before, BEFORE) & classes(after, AFTER);
    const auto unmarked = static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(kinds == 0));
    return ~unmarked;
}

// first_marked() for blocks of thirty-two bytes.
template <bool WATCH>
__attribute__((target("avx2"), always_inline)) inline const char* first_marked_wide(const char* at, const char* end,
                                                                                  std::uint32_t& marks)
{
    for (; end - at > static_cast<std::ptrdiff_t>(2 * VECTOR); at += 2 * VECTOR) {
        marks = maybe_redraws_wide<WATCH>(at);
        if (marks != 0) {
            return at;
        }
    }
    marks = 0;
    return at;
}

template <bool WATCH>
__attribute__((target("avx2"))) const char* first_stop_wide(const char* begin, const char* end)
{
    const char* at = begin;
    if (at < end && stops_at(begin, at, end, WATCH)) {
        return at;
    }
    for (++at; end - at > static_cast<std::ptrdiff_t>(2 * VECTOR); at += 2 * VECTOR) {
        std::uint32_t marks = 0;
        at = first_marked_wide<WATCH>(at, end, marks);
        if (marks == 0) {
            break;
        }
        for (; marks != 0; marks &= marks - 1) {
            const char* mark = at + __builtin_ctz(marks);
            if (stops_at(begin, mark, end, WATCH)) {
                return mark;
            }
        }
    }
    return first_stop_from<WATCH>(begin, std::min(at, end), end);
}
#endif

// The first byte from `begin` to `end` where stops_at() holds, or `end`.
const char* first_stop(const char* begin, const char* end, bool watch)
{
#ifdef WIDE_VECTORS
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        return watch ? first_stop_wide<true>(begin, end) : first_stop_wide<false>(begin, end);
    }
#endif
    return watch ? first_stop_from<true>(begin, begin, end) : first_stop_from<false>(begin, begin, end);
}

// How many bytes at the start of `bytes` are whole lines that nothing
// redraws: those are written as they came without being held. With
// `watch`, a line that leaves a background in force is not plain either,
// so that it is looked at. The bytes start a line.
std::size_t plain_lines(std::string_view bytes, bool watch)
{
    const char* const begin = bytes.data();
    const char* const redraw = first_stop(begin, begin + bytes.size(), watch);
    // Up to the last line feed before the redraw: the line it is on is not plain.
    const std::size_t before = static_cast<std::size_t>(redraw - begin);
    const std::size_t lf = before == 0 ? std::string_view::npos : bytes.rfind('\n', before - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// The line without its line end (every converted line ends with CR LF).
std::string_view content_of(std::string_view line)
{
    return line.substr(0, line.size() - 2);
}

}  // namespace

std::size_t Collapser::pass_plain(std::string_view lines, std::string& out)
{
    if (mode_ != Mode::held || !raw_.empty() || screen_.active() || lines.size() <= Screen::MAX_BYTES ||
        plain_lines(lines, !background_seen_) != lines.size()) {
        return 0;
    }
    const std::size_t start = out.size();
    const std::size_t direct = screen_.leave_before_last(lines, out);
    bytes_in_ += direct;
    bytes_out_ += out.size() - start + direct;
    return direct;
}

// Notes whether the bytes set a background colour, for the lines after
// them; a sequence cut at the end of the bytes is read with the next ones.
// Bytes that the line's cells took whole were read by them: the cells tell.
void Collapser::watch_background(std::string_view bytes, bool ends_line, bool in_cells)
{
    constexpr std::size_t CUT_MAX = 4096;
    if (in_cells) {
        background_pending_ = background_pending_ || cells_.background_set();
        sgr_cut_.clear();  // the cells read it whole
    } else if (!background_seen_ && !background_pending_) {
        const auto note = [this](std::string_view parameters) {
            background_pending_ = background_pending_ || background_after(false, parameters);
        };
        if (!sgr_cut_.empty()) {
            sgr_cut_.append(bytes.substr(0, CUT_MAX));
            for_each_sgr(sgr_cut_, note);
            if (!ends_line && bytes.size() < CUT_MAX && sgr_cut_.size() <= CUT_MAX && unfinished_sgr(sgr_cut_)) {
                return;  // the bytes are all in the cut sequence, still going on
            }
            sgr_cut_.clear();
        }
        background_pending_ = background_pending_ || sets_background(bytes);
        const std::size_t last = bytes.rfind(ESCAPE);
        if (!ends_line && last != std::string_view::npos && bytes.size() - last <= CUT_MAX &&
            unfinished_sgr(bytes.substr(last))) {
            sgr_cut_.assign(bytes.substr(last));
        }
    }
    if (ends_line && background_pending_ && !background_seen_) {
        background_seen_ = true;
        cells_.inherit_background(true);
        screen_.inherit_background(true);
    }
}

void Collapser::feed(std::string_view bytes, std::string& out)
{
    bytes_in_ += bytes.size();
    const std::size_t start = out.size();
    while (!bytes.empty()) {
        if (mode_ == Mode::held && raw_.empty() && !screen_.active()) {
            const std::size_t plain = plain_lines(bytes, !background_seen_);
            screen_.hold(bytes.substr(0, plain), out);
            bytes.remove_prefix(plain);
            if (bytes.empty()) {
                break;
            }
        }
        const std::size_t lf = bytes.find('\n');
        const std::size_t size = lf == std::string_view::npos ? bytes.size() : lf + 1;
        applied_whole_ = false;
        take_line_bytes(bytes.substr(0, size), lf != std::string_view::npos, out);
        watch_background(bytes.substr(0, size), lf != std::string_view::npos, applied_whole_);
        bytes.remove_prefix(size);
    }
    bytes_out_ += out.size() - start;
}

void Collapser::finish(std::string& out)
{
    const std::size_t start = out.size();
    screen_.flush(out);
    out += raw_;  // a line without its line end, which a converted log never leaves
    raw_.clear();
    bytes_out_ += out.size() - start;
    counts_.bytes_saved = static_cast<std::int64_t>(bytes_in_) - static_cast<std::int64_t>(bytes_out_);
    counts_.lines = lines_ + screen_.lines();
}

// While the screen works lines out, they go to it; otherwise they are
// collapsed one by one.
void Collapser::take_line_bytes(std::string_view piece, bool ends_line, std::string& out)
{
    if (mode_ == Mode::held && screen_.active()) {
        if (!screen_.feed(piece, ends_line, out) && !ends_line) {
            mode_ = Mode::streaming;  // the rest of the line goes as it comes
        }
        return;
    }
    take_piece(piece, ends_line, out);
}

void Collapser::take_piece(std::string_view piece, bool ends_line, std::string& out)
{
    if (mode_ == Mode::streaming) {
        out.append(piece);
        mode_ = ends_line ? Mode::held : mode_;
        return;
    }
    if (mode_ == Mode::cells_only) {
        apply_streamed(piece, ends_line, out);
        return;
    }
    if (raw_.empty() && ends_line) {
        end_held_line(piece, out);  // the whole line is in the piece
        return;
    }
    raw_.append(piece);
    if (ends_line) {
        end_held_line(raw_, out);
        raw_.clear();
        return;
    }
    if (raw_.size() <= RAW_HELD) {
        return;
    }
    // Too long to hold: a line that redraws goes on as cells alone, the
    // others stream through, behind the lines held before it.
    screen_.flush(out);
    cells_.clear();
    const bool cr_last = raw_.back() == '\r';
    const std::string_view applied(raw_.data(), raw_.size() - (cr_last ? 1 : 0));
    if (has_redraw(applied) && cells_.apply(applied.data(), applied.size())) {
        mode_ = Mode::cells_only;
        carried_cr_ = cr_last;
    } else {
        counts_.too_wide += cells_.stop() == LineCells::Stop::too_wide ? 1 : 0;
        out.append(raw_);
        mode_ = Mode::streaming;
    }
    raw_.clear();
}

void Collapser::end_held_line(std::string_view line, std::string& out)
{
    const std::string_view content = content_of(line);
    if (screen_.usable() && leaves_line(content)) {
        screen_.start(line, out);
        return;
    }
    if (!has_redraw(content)) {
        screen_.hold(line, out);
        return;
    }
    cells_.clear();
    line_out_.clear();
    if (cells_.apply(content.data(), content.size()) && cells_.complete() && cells_.write(line_out_)) {
        line_out_ += "\r\n";
        ++lines_;
        screen_.hold(line_out_, out);
        return;
    }
    counts_.too_wide += cells_.stop() == LineCells::Stop::too_wide ? 1 : 0;
    screen_.hold(line, out);
}

void Collapser::apply_streamed(std::string_view piece, bool ends_line, std::string& out)
{
    std::string_view content = ends_line ? content_of(piece) : piece;
    if (ends_line && piece.size() == 1) {  // the CR of the line end came in the piece before
        carried_cr_ = false;
        content = {};
    }
    if (carried_cr_) {  // no line feed followed it: a CR of the line
        cells_.apply("\r", 1);
        carried_cr_ = false;
    }
    if (!ends_line && !content.empty() && content.back() == '\r') {
        content.remove_suffix(1);
        carried_cr_ = true;
    }
    if (!cells_.apply(content.data(), content.size())) {
        stream_from_failure(content, piece.substr(content.size()), out);
        return;
    }
    applied_whole_ = true;
    if (!ends_line) {
        return;
    }
    const bool complete = cells_.complete();
    cells_.write_anyway(out, !complete);
    if (!complete) {
        out += cells_.held();  // a sequence or character cut short by the line end
    }
    out += "\r\n";
    ++lines_;
    mode_ = Mode::held;
}

// The line's cells could not go on: what they show is written, then the
// bytes that were not applied, and the rest of the line streams through.
void Collapser::stream_from_failure(std::string_view applied, std::string_view after,
                                    std::string& out)
{
    counts_.too_wide += cells_.stop() == LineCells::Stop::too_wide ? 1 : 0;
    cells_.write_anyway(out, true);
    out += cells_.held();
    out.append(applied.substr(std::min(cells_.rest(), applied.size())));
    out.append(after);  // a CR held back included
    carried_cr_ = false;
    const bool ended = !after.empty() && after.back() == '\n';
    mode_ = ended ? Mode::held : Mode::streaming;
}
