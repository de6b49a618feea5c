// Collapsing redrawn lines: each rule of a line redrawn in place against the
// bytes it must give, the lines left as they are, pieces of any size, a line
// too long to hold, and the whole conversion with the option.
#include "recolor/collapse.h"
#include "recolor/recolor.h"
#include "support/collapsing.h"
#include "support/files.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string W = "\x1b[37m";
const std::string RESET = "\x1b[0m";
const std::string CRLF = "\r\n";

using test_collapse::collapse;

// What every copy promises: each line starts with white, and every full
// reset is directly followed by white.
void expect_promise_kept(const std::string& copy)
{
    std::size_t start = 0;
    while (start < copy.size()) {
        EXPECT_EQ(copy.compare(start, W.size(), W), 0) << "a line starts without white at " << start;
        const std::size_t end = copy.find('\n', start);
        start = end == std::string::npos ? copy.size() : end + 1;
    }
    for (std::size_t at = copy.find(RESET); at != std::string::npos; at = copy.find(RESET, at + 1)) {
        EXPECT_EQ(copy.compare(at + RESET.size(), W.size(), W), 0) << "no white after the reset at " << at;
    }
}

struct LineCase {
    std::string name;
    std::string line;      // a converted line, without its first WHITE_CODE and its CR LF
    std::string expected;  // the same for the collapsed line
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class CollapsedLine : public testing::TestWithParam<LineCase> {};

// Alone, and behind a plain line and in front of one, where the bytes are
// looked at sixteen at a time.
TEST_P(CollapsedLine, ShowsTheTerminalsLastCells)
{
    const LineCase& c = GetParam();
    CollapseCounts counts;
    const std::string copy = collapse(W + c.line + CRLF, 0, &counts);
    EXPECT_EQ(copy, W + c.expected + CRLF);
    EXPECT_EQ(counts.lines, 1u);
    EXPECT_EQ(counts.bytes_saved, static_cast<std::int64_t>(c.line.size()) - static_cast<std::int64_t>(c.expected.size()));
    expect_promise_kept(copy);
    const std::string plain = W + "a plain line [Kernel] 3D 25C, long enough" + CRLF;
    EXPECT_EQ(collapse(plain + W + c.line + CRLF + plain), plain + copy + plain);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CollapsedLine,
    testing::Values(
        LineCase{"cr_over_longer_text", "abcdef\rxy   ", "xy   f"},
        LineCase{"written_spaces_stay", "abc\r  ", "  c"},
        LineCase{"backspace", "abc\b\bX", "aXc"},
        LineCase{"backspace_stops_at_column_0", "a\b\b\bX", "X"},
        LineCase{"erase_to_end", "hello world\x1b[5G\x1b[K!", "hell!"},
        LineCase{"erase_to_end_0", "hello world\x1b[5G\x1b[0K!", "hell!"},
        LineCase{"erase_to_cursor", "hello world\x1b[5G\x1b[1K", "\x1b[5C world"},
        LineCase{"erase_line", "hello world\x1b[2Kbye", "\x1b[11Cbye"},
        LineCase{"column", "abcdef\x1b[3GX", "abXdef"},
        LineCase{"column_0_is_1", "abc\x1b[0GX", "Xbc"},
        LineCase{"forward_and_back", "a\x1b[10Cb\x1b[3Dc", "a\x1b[8Cc\x1b[1Cb"},
        LineCase{"forward_without_count", "ab\r\x1b[CX", "aX"},
        LineCase{"back_not_below_0", "ab\x1b[9DX", "Xb"},
        LineCase{"tab_moves_only", "abcdefghij\rab\tX", "abcdefghXj"},
        LineCase{"wide_cut_in_half", "解凍x\x1b[2GZ", "\x1b[1CZ凍x"},
        LineCase{"wide_over_narrow", "abc\rか", "かc"},
        LineCase{"combining_mark_joins_its_cell", "xe\xcc\x81\rY", "Ye\xcc\x81"},
        LineCase{"emoji_cut_in_half", "\xf0\x9f\x98\x80" "ab\rX", "X\x1b[1C" "ab"},
        LineCase{"colours_of_each_character", "\x1b[33m50%\r\x1b[32m100%\x1b[0m\x1b[37m done",
                 "\x1b[33m\x1b[32m100%\x1b[0m\x1b[37m done"},
        LineCase{"colours_left_at_the_end", "\x1b[31mab\rX\x1b[32m", "\x1b[31mXb\x1b[32m"},
        LineCase{"colours_after_a_reset", "\x1b[0m\x1b[37m\x1b[1mab\x1b[0m\x1b[37m\rX",
                 "\x1b[0m\x1b[37mX\x1b[1mb\x1b[0m\x1b[37m"},
        LineCase{"colour_values_are_no_reset", "\x1b[38;5;0mab\rX", "\x1b[38;5;0mXb"},
        LineCase{"cursor_and_title_dropped", "\x1b[?25labc\rX\x1b]0;t\x07\x1b[?25h", "Xbc"},
        LineCase{"ascii_charset_dropped", "\x1b(Babc\rX", "Xbc"},
        LineCase{"colour_set_again_without_a_reset", "ab\r\x1b[33mX", "\x1b[33mX\x1b[37mb\x1b[33m"},
        LineCase{"bold_and_dim_set_again", "\x1b[1;2mab\r\x1b[22;2mX", "\x1b[1;2m\x1b[22;2mX\x1b[1mb\x1b[22;2m"},
        LineCase{"save_and_restore_in_the_line", "\x1b[31m\x1b" "7ab\x1b[32m\x1b" "8X", "\x1b[31mXb"},
        LineCase{"erase_after_the_background_goes", "\x1b[44mab\x1b[49m\rxyz\x1b[K", "\x1b[44m\x1b[49mxyz"},
        LineCase{"colour_index_44_is_no_background", "\x1b[38;5;44mabc\r\x1b[Kxy", "\x1b[38;5;44mxy"}));

class LineLeftAlone : public testing::TestWithParam<LineCase> {};

// A line that nothing redraws, or that holds what a copy cannot place, is
// written as it came, whole or in pieces of any size.
TEST_P(LineLeftAlone, IsWrittenAsItCame)
{
    const LineCase& c = GetParam();
    const std::string converted = W + c.line + CRLF;
    for (std::size_t piece : {0, 1, 2, 3}) {
        CollapseCounts counts;
        EXPECT_EQ(collapse(converted, piece, &counts), converted) << "pieces of " << piece;
        EXPECT_EQ(counts.lines, 0u);
    }
    const std::string longer = W + std::string(40, 'x') + c.line + CRLF;
    EXPECT_EQ(collapse(longer + longer), longer + longer) << "behind 40 bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineLeftAlone,
    testing::Values(
        LineCase{"no_redraw", "plain \x1b[1mbold\x1b[0m\x1b[37m text\x1b[?25l", ""},
        LineCase{"invalid_utf8", "bad \xff\rX", ""},
        LineCase{"utf8_cut_short", "ab\xe8\xa7\rX", ""},
        LineCase{"overlong_utf8", "\xc0\xaf\rX", ""},
        LineCase{"c1_control", "ab\xc2\x85\rX", ""},
        LineCase{"cursor_up", "ab\x1b[1A\rX", ""},
        LineCase{"absolute_position", "ab\x1b[1;1HX\r", ""},
        LineCase{"scroll_region", "\x1b[1;20rab\rX", ""},
        LineCase{"erase_screen", "ab\x1b[J\rX", ""},
        LineCase{"position_query", "\x1b[6nab\rX", ""},
        LineCase{"bold_over_inherited_intensity", "ab\r\x1b[1mX", ""},
        LineCase{"dim_turned_off_over_inherited_bold", "\x1b[2mab\r\x1b[22mX", ""},
        LineCase{"restore_with_nothing_saved", "ab\x1b" "8\rX", ""},
        LineCase{"insert_mode", "\x1b[4hab\rX", ""},
        LineCase{"unknown_erase", "ab\x1b[3K\rX", ""},
        LineCase{"column_with_two_values", "ab\x1b[1;2G\rX", ""},
        LineCase{"private_column", "ab\x1b[?2G\rX", ""},
        LineCase{"hyperlink", "\x1b]8;;http://a\x1b\\ab\rX", ""},
        LineCase{"shift_out", "ab\x0e\rX", ""},
        LineCase{"escape_cut_short", "ab\rX\x1b", ""},
        LineCase{"combining_mark_at_column_0", "ab\r\xcc\x81", ""},
        // Characters whose width terminals disagree on: an emoji newer than
        // many terminals' tables, half a flag, a heart asked to show as an
        // emoji, a spacing vowel sign.
        LineCase{"newer_emoji", "\xf0\x9f\xa5\xb2" "ab\rX", ""},
        LineCase{"regional_indicator", "\xf0\x9f\x87\xaa\xf0\x9f\x87\xb8" "ab\rX", ""},
        LineCase{"emoji_presentation", "\xe2\x9d\xa4\xef\xb8\x8f" "ab\rX", ""},
        LineCase{"spacing_mark", "\xe0\xa4\x95\xe0\xa4\xbe\rX", ""},
        // "ma" after a reset would have to be followed by "rt" in the colours
        // the line started with, which only a reset could bring back.
        LineCase{"colours_not_in_order", "\x1b[1mbold start\x1b[0m\x1b[37m\r\x1b[35mma", ""},
        LineCase{"too_wide", "\x1b[70000Cx\rX", ""},
        // A terminal paints erased cells, and the other half of a wide
        // character written over, with the background in force.
        LineCase{"erase_over_a_background", "\x1b[44mabc\rxy\x1b[K", ""},
        LineCase{"erase_over_a_bright_background", "\x1b[1;104mabc\x1b[2K", ""},
        LineCase{"erase_over_a_background_in_one_field", "\x1b[48:5:4mabc\r\x1b[1K", ""},
        LineCase{"wide_half_over_a_background", "\x1b[44m\xe8\xa7\xa3\xe8\xa7\xa3\r\x1b[1Cz", ""}));

// A background set on a line is inherited by the lines after it, as far as
// the collapse knows: their erasing is left as it came, until a full reset
// in the line itself. Where the pieces fed end changes nothing.
TEST(Collapse, ABackgroundSetBeforeLeavesErasingLinesAlone)
{
    const std::string erasing = W + "abc\r\x1b[KX" + CRLF;
    const std::string after_reset = W + "\x1b[0m\x1b[37mabc\r\x1b[KX" + CRLF;
    const std::string background = W + "\x1b[44mblue" + CRLF;
    const std::string log = erasing + background + erasing + after_reset;
    const std::string expected =
        W + "X" + CRLF + background + erasing + W + "\x1b[0m\x1b[37mX" + CRLF;
    for (std::size_t piece : {0, 1, 2, 3, 5, 7}) {
        EXPECT_EQ(collapse(log, piece), expected) << "pieces of " << piece;
    }
}

// A line too long to hold keeps only its cells, which read its colour
// sequences: a background set anywhere in it, in a redraw that a later one
// overwrites, in its last redraw, or in a sequence cut between pieces, is
// inherited by the lines after it as well.
TEST(Collapse, ABackgroundSetInALongLineLeavesErasingLinesAlone)
{
    std::string redraws;
    for (int step = 0; redraws.size() < 5 * 1024 * 1024; ++step) {
        redraws += "\rprogress " + std::to_string(step % 100000);
    }
    const std::string erasing = W + "abc\r\x1b[KX" + CRLF;
    const std::string collapsed = W + "X" + CRLF;
    const struct {
        std::string tail;
        bool background;
    } cases[] = {{"\r\x1b[44mbar\rprogress 999999", true},
                 {"\r\x1b[1;44mbar", true},
                 {"\r\x1b[44;0mbar", false},
                 {"\r\x1b[32mbar\rprogress 999999", false}};
    for (const auto& test : cases) {
        const std::string log = W + redraws + test.tail + CRLF + erasing;
        const std::size_t in_sequence = log.find("\x1b[", W.size() + redraws.size()) + 3;
        for (std::size_t piece : {std::size_t{65536}, std::size_t{100003}, in_sequence}) {
            const std::string out = collapse(log, piece);
            const std::string& expected = test.background ? erasing : collapsed;
            EXPECT_EQ(out.substr(out.size() - std::min(out.size(), expected.size())), expected)
                << testing::PrintToString(test.tail) << " in pieces of " << piece;
        }
    }
}

TEST(Collapse, CountsALineTooWideToHold)
{
    CollapseCounts counts;
    const std::string converted = W + "x\x1b[70000Cy\rX" + CRLF;
    EXPECT_EQ(collapse(converted, 0, &counts), converted);
    EXPECT_EQ(counts.too_wide, 1u);
}

// Whole lines are looked at for redraws many bytes at a time: behind a
// plain line of any length, a redraw of each kind is found at every place
// among the bytes looked at together, and its line is collapsed.
TEST(Collapse, FindsARedrawAtEveryPlaceOfTheBytesLookedAtTogether)
{
    for (const std::string redraw : {"\r", "\b", "\x1b[K", "\x1b[3G", "\x1b[C", "\x1b[2D", "\x1b[1K"}) {
        const std::string line = W + "abc" + redraw + "X" + CRLF;
        const std::string alone = collapse(line);
        ASSERT_NE(alone, line) << testing::PrintToString(redraw);
        for (std::size_t length = 0; length < 100; ++length) {
            const std::string plain = W + std::string(length, 'p') + CRLF;
            EXPECT_EQ(collapse(plain + line), plain + alone)
                << testing::PrintToString(redraw) << " behind " << length << " bytes";
        }
    }
}

// The same for displays that climb back over their lines, or save and
// restore the cursor: the mark that starts them is found at every place.
TEST(Collapse, FindsAClimbAtEveryPlaceOfTheBytesLookedAtTogether)
{
    const std::string up_line = W + "first" + CRLF + W + "\x1b[1AX" + CRLF;
    const std::string up_column_0 = W + "first" + CRLF + W + "ab\x1b[FX" + CRLF;
    const std::string saved = W + "ab\x1b" "7cd\x1b" "8X" + CRLF;
    for (const std::string& display : {up_line, up_column_0, saved}) {
        const std::string alone = collapse(display);
        ASSERT_NE(alone, display) << testing::PrintToString(display);
        for (std::size_t length = 0; length < 100; ++length) {
            const std::string plain = W + std::string(length, 'p') + CRLF;
            EXPECT_EQ(collapse(plain + display), plain + alone)
                << testing::PrintToString(display) << " behind " << length << " bytes";
        }
    }
}

// A line that nothing redraws but that sets a background is found at
// every place among the bytes looked at together: the erasing line after
// it is left as it came.
TEST(Collapse, FindsABackgroundAtEveryPlaceOfTheBytesLookedAtTogether)
{
    const std::string erasing = W + "abc\r\x1b[KX" + CRLF;
    for (const std::string background : {"\x1b[44m", "\x1b[1;104m", "\x1b[48;5;4m"}) {
        for (std::size_t length = 0; length < 100; ++length) {
            const std::string plain = W + std::string(length, 'p') + background + "blue" + CRLF;
            EXPECT_EQ(collapse(plain + erasing), plain + erasing)
                << testing::PrintToString(background) << " behind " << length << " bytes";
        }
    }
}

// Lines of every kind in one log, fed in pieces of any size, collapse as
// when fed whole, and keep the copy's promise.
TEST(Collapse, PiecesOfAnySizeGiveTheSameBytes)
{
    std::string log;
    for (const std::string& line :
         {"abcdef\rxy   "s, "plain"s, "\x1b[33m50%\r\x1b[32m100%\x1b[0m\x1b[37m done"s,
          "解凍x\x1b[2GZ"s, "bad \xff\rX"s, "hello world\x1b[5G\x1b[1K"s, ""s, "\r"s, "a\r\r"s}) {
        log += W + line + CRLF;
    }
    const std::string whole = collapse(log);
    expect_promise_kept(whole);
    for (std::size_t piece = 1; piece < 12; ++piece) {
        EXPECT_EQ(collapse(log, piece), whole) << "pieces of " << piece;
    }
}

// What a line's cells show, its bytes applied at once or a byte at a time;
// "-" when they cannot be collapsed.
std::string cells_shown(const std::string& line, bool byte_by_byte)
{
    LineCells cells;
    cells.clear();
    bool applied = true;
    if (byte_by_byte) {
        for (std::size_t at = 0; at < line.size() && applied; ++at) {
            applied = cells.apply(line.data() + at, 1);
        }
    } else {
        applied = cells.apply(line.data(), line.size());
    }
    std::string out;
    return applied && cells.write(out) ? out : "-";
}

// Bytes applied at once are looked at segment by segment between their CRs,
// and a redraw that a later one overwrites whole is not put in cells;
// applied a byte at a time, every byte goes through the cells. Random
// progress lines of every kind of redraw must show alike both ways.
TEST(Collapse, SkippingOverwrittenRedrawsChangesNothing)
{
    // The first pieces make simple redraws of close widths, whose last
    // cells a slip would leave wrong; the others every other kind.
    const std::vector<std::string> pieces = {
        "\r", "\r", "\r", "a", "bb", "cccc", "\x1b[32m", "\x1b[0m\x1b[37m", "\x1b[1;33m", "\x1b[m",
        "\x1b[38;5;0m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\b", "\t", "\x1b[5G", "\x1b[3C", "\x1b[2D",
        "解", "e\xcc\x81", "\r\x1b[2C\xcc\x81", std::string(70, 'x'), "\x1b[" + std::string(70, '1') + "m"};
    std::mt19937 random(31);
    for (int line = 0; line < 400; ++line) {
        std::string bytes = W;
        const std::size_t size = 1100 + random() % 2000;
        while (bytes.size() < size) {  // every other line, a piece in eight of any kind
            const bool any = line % 2 == 1 && random() % 8 == 0;
            bytes += pieces[random() % (any ? pieces.size() : 10)];
        }
        EXPECT_EQ(cells_shown(bytes, false), cells_shown(bytes, true)) << "line " << line;
    }
}

// A line that goes through more colours than are kept at once forgets
// those no cell shows any more, and still writes each cell's own.
TEST(Collapse, ManyColoursKeepEachCellsOwn)
{
    const std::string first = "\x1b[0m\x1b[37m\x1b[35m";
    std::string line = first + "zz";
    std::string last;
    for (int step = 0; step < 6000; ++step) {  // each redraw moves back: none is skipped
        last = "\x1b[0m\x1b[37m\x1b[38;2;0;" + std::to_string(step / 256) + ";" +
               std::to_string(step % 256) + "m";
        line += "\r" + last + "a\x1b[1D";
    }
    EXPECT_EQ(collapse(W + line + CRLF), W + last + "a" + first + "z" + last + CRLF);
}

// A progress line longer than the bytes a line may hold keeps only its
// cells; when it then meets a sequence it cannot place, what the cells show
// is written with the cursor put back, and the rest of the line follows as
// it came.
TEST(Collapse, ALineLongerThanItsBytesKeepsOnlyItsCells)
{
    std::string line;
    for (int step = 0; line.size() < 6 * 1024 * 1024; ++step) {
        line += "\rprogress " + std::to_string(step % 100000);
    }
    const std::string last = line.substr(line.rfind('\r') + 1);
    for (std::size_t piece : {std::size_t{65536}, std::size_t{100003}}) {
        CollapseCounts counts;
        EXPECT_EQ(collapse(W + line + CRLF, piece, &counts), W + last + CRLF);
        EXPECT_EQ(counts.lines, 1u);
        const std::string tail = "\x1b[1Aup";
        EXPECT_EQ(collapse(W + line + tail + CRLF, piece),
                  W + last + "\r\x1b[" + std::to_string(last.size()) + "C" + tail + CRLF);
    }
}

// The conversion with the option: the insertions first, then the collapse;
// a log without redraws gives the default copy, and the trace is the same.
TEST(Collapse, ConvertsAfterTheInsertions)
{
    ConvertOptions options;
    options.collapse = true;
    ConvertReport report;
    trace_recorder::reset(true);
    const std::string copy =
        test_files::convert_bytes("\x1b[31m10%\r20%\x1b[0m ok\r\nplain\x1b[0mline\n", options, &report);
    const std::vector<std::string> trace = trace_recorder::strings();
    EXPECT_EQ(copy, W + "\x1b[31m20%\x1b[0m\x1b[37m ok" + CRLF + W + "plain\x1b[0m\x1b[37mline" +
                        CRLF + W + CRLF);
    EXPECT_EQ(report.collapsed_lines, 1u);
    EXPECT_EQ(report.whites_added, 2u);
    trace_recorder::reset(true);
    test_files::convert_bytes("\x1b[31m10%\r20%\x1b[0m ok\r\nplain\x1b[0mline\n", ConvertOptions{});
    EXPECT_EQ(trace, trace_recorder::strings());
    std::string plain;
    for (int n = 0; n < 20000; ++n) {
        plain += "line " + std::to_string(n) + " \x1b[1;31mred\x1b[0m done\n";
    }
    trace_recorder::reset(false);
    EXPECT_EQ(test_files::convert_bytes(plain, options), test_files::convert_bytes(plain));
}

// Through the conversion's frames, which are handed on as they are when
// their lines redraw nothing: a long log with a redrawn line here and there
// collapses as the collapse alone collapses its default copy.
TEST(Collapse, ConvertsInFramesAsTheCollapseAlone)
{
    std::string log;
    for (int n = 0; n < 40000; ++n) {
        log += "line " + std::to_string(n) + " \x1b[1;31mred\x1b[0m done";
        log += n % 9973 == 0 ? "\r\x1b[32m" + std::to_string(n) + "%\n" : "\n"s;
    }
    log += std::string(300000, 'x') + "\rlong line\n";
    ConvertOptions options;
    options.collapse = true;
    options.push_before_read = false;  // as for a file: the output goes out a frame at a time
    trace_recorder::reset(false);
    EXPECT_EQ(test_files::convert_bytes(log, options), collapse(test_files::convert_bytes(log)));
}

// With the trace wanted, lines are held whole, and one longer than a frame
// is written from where it is held: behind the bytes the frame still
// held for the collapse, its line start among them.
TEST(Collapse, ATracedLineLongerThanAFrameKeepsItsPlace)
{
    for (const std::string& long_line : {std::string(300000, 'x') + "\x1b[0my",
                                         std::string(300000, 'x') + "\x1b[0my\r\x1b[32mok"}) {
        const std::string log = "first\n" + long_line + "\nlast\n";
        ConvertOptions options;
        options.collapse = true;
        options.push_before_read = false;
        trace_recorder::reset(true);
        const std::string copy = test_files::convert_bytes(log, options);
        trace_recorder::reset(false);
        const std::string expected = collapse(test_files::convert_bytes(log));
        const auto differ = std::mismatch(copy.begin(), copy.end(), expected.begin(), expected.end());
        EXPECT_TRUE(copy == expected) << "the copies differ from byte " << differ.first - copy.begin()
                                      << ", with " << long_line.substr(300000);
    }
}

}  // namespace
