// Collapsing redraws across lines: displays that climb back over the lines
// they drew (ESC[nA, ESC[nF) or save and restore the cursor (ESC 7, ESC 8)
// against the bytes they must give; climbs the window cannot follow and
// sequences whose effect is not known, which leave the lines as they came;
// the window's bounds; pieces of any size.
#include "recolor/collapse.h"
#include "recolor/recolor.h"
#include "support/collapsing.h"
#include "support/files.h"
#include "support/trace_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

const std::string W = "\x1b[37m";
const std::string CRLF = "\r\n";
const std::string UP = "\x1b[1A";
const std::string ERASE = "\x1b[2K";

using test_collapse::collapse;

// Converted lines: each starts with white and ends with CR LF.
std::string lines(std::initializer_list<std::string> texts)
{
    std::string converted;
    for (const std::string& text : texts) {
        converted += W + text + CRLF;
    }
    return converted;
}

// A display of `bars` progress bars drawn `frames` times, as Python's rich
// draws them: the bars joined by line ends, then, at the last bar, back to
// the first (CR, erase, and up and erase for each other bar); the last frame
// ends with a line end.
std::string display(int bars, int frames)
{
    std::string converted = W;
    for (int frame = 0; frame < frames; ++frame) {
        for (int bar = 0; bar < bars; ++bar) {
            converted += "\x1b[31mbar " + std::to_string(bar) + "\x1b[0m" + W + " " +
                         std::to_string(frame * 10) + "%";
            if (bar + 1 < bars) {
                converted += CRLF + W;
            }
        }
        if (frame + 1 < frames) {
            converted += "\r" + ERASE;
            for (int bar = 1; bar < bars; ++bar) {
                converted += UP + ERASE;
            }
        }
    }
    return converted + CRLF;
}

// What a terminal shows of display(bars, frames): each bar's last state.
std::string display_shown(int bars, int frames)
{
    std::string shown;
    for (int bar = 0; bar < bars; ++bar) {
        shown += "bar " + std::to_string(bar) + " " + std::to_string((frames - 1) * 10) + "%\n";
    }
    return shown;
}

// The text of a copy, line by line, without its escape sequences and CRs.
std::string text_of(const std::string& copy)
{
    std::string text;
    for (std::size_t at = 0; at < copy.size(); ++at) {
        if (copy[at] == '\x1b' && at + 1 < copy.size() && copy[at + 1] == '[') {
            at += 2;
            while (at < copy.size() && copy[at] >= 0x20 && copy[at] < 0x40) {
                ++at;
            }
        } else if (copy[at] != '\r') {
            text += copy[at];
        }
    }
    return text;
}

TEST(CollapseAcrossLines, ABarDisplayLeavesOneLinePerBar)
{
    for (const int bars : {1, 2, 3, 7}) {
        const std::string after = lines({"after \x1b[1mthe display"});
        const std::string converted = display(bars, 12) + after;
        CollapseCounts counts;
        const std::string copy = collapse(converted, 0, &counts);
        EXPECT_EQ(text_of(copy), display_shown(bars, 12) + "after the display\n") << bars << " bars";
        EXPECT_EQ(copy.compare(copy.size() - after.size(), after.size(), after), 0)
            << "a line no redraw touches is written as it came";
        EXPECT_EQ(copy.find(UP), std::string::npos);
        EXPECT_GE(counts.lines, static_cast<std::uint64_t>(bars));
        EXPECT_EQ(counts.bytes_saved, static_cast<std::int64_t>(converted.size()) - static_cast<std::int64_t>(copy.size()));
        for (const std::size_t piece : {1, 2, 5, 64}) {
            EXPECT_EQ(collapse(converted, piece), copy) << bars << " bars, pieces of " << piece;
        }
    }
}

// Far from the log's start and from any full reset, the colours in force
// are not known: the rows are worked out relative to them.
TEST(CollapseAcrossLines, ADisplayFarFromAnyResetKeepsItsColours)
{
    std::string before;
    std::string before_text;
    for (int n = 0; n < 400; ++n) {
        before += lines({"\x1b[1mbold line " + std::to_string(n) + " of some length"});
        before_text += "bold line " + std::to_string(n) + " of some length\n";
    }
    const std::string shown = "\x1b[32mA 20%";
    const std::string converted = before + lines({"\x1b[31mA 10%", "\x1b[34mB 10%\r" + ERASE + UP + ERASE + shown, "B 20%"});
    const std::string copy = collapse(converted);
    EXPECT_EQ(text_of(copy), before_text + "A 20%\nB 20%\n");
    EXPECT_EQ(copy.find("\x1b[0m"), std::string::npos) << "nothing undoes the inherited bold";
    EXPECT_NE(copy.find(W + "\x1b[31m\x1b[37m\x1b[34m\x1b[32mA 20%"), std::string::npos);
}

struct ClimbCase {
    std::string name;
    std::string converted;  // converted lines
    std::string expected;   // the collapsed copy
};

void PrintTo(const ClimbCase& c, std::ostream* out) { *out << c.name; }

class Climb : public testing::TestWithParam<ClimbCase> {};

// Whole, and in pieces of every size up to a line's.
TEST_P(Climb, ShowsTheTerminalsLastRows)
{
    const ClimbCase& c = GetParam();
    EXPECT_EQ(collapse(c.converted), c.expected);
    for (std::size_t piece = 1; piece < 12; ++piece) {
        EXPECT_EQ(collapse(c.converted, piece), c.expected) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Climb,
    testing::Values(
        ClimbCase{"up_keeps_the_column", lines({"abcdef", "gh" + UP + "X"}), lines({"abXdef", "gh"})},
        ClimbCase{"up_without_count_is_one", lines({"abc", "d\x1b[A" "X"}), lines({"aXc", "d"})},
        ClimbCase{"up_by_two", lines({"abc", "def", "g\x1b[2AX"}), lines({"aXc", "def", "g"})},
        ClimbCase{"up_to_column_0", lines({"abc", "def\x1b[1FX"}), lines({"Xbc", "def"})},
        ClimbCase{"line_feed_moves_onto_the_row_below",
                  lines({"abc", "def", "g\x1b[2F" "1", "2"}),
                  lines({"1bc", "2ef", "g"})},
        ClimbCase{"line_feed_below_the_last_row_makes_one",
                  lines({"abc", "d\x1b[1F" "1", "2", "3"}),
                  lines({"1bc", "2", "3"})},
        ClimbCase{"restore_goes_back_with_the_colours",
                  lines({"\x1b[31m\x1b" "7one", "\x1b[32mtwo\x1b" "8ONE", "three"}),
                  W + "\x1b[31mONE" + CRLF + W + "three" + CRLF},
        ClimbCase{"colours_of_rows_climbed_over",
                  lines({"\x1b[1mbold\x1b[0m" + W, "\x1b[32mgreen\x1b[1F\x1b[0m" + W + "\x1b[34mBLUE"}),
                  W + "\x1b[34mBLUE\x1b[0m" + W + CRLF + W + "\x1b[32mgreen\x1b[0m" + W +
                      "\x1b[34m" + CRLF},
        ClimbCase{"a_new_line_nothing_redraws_is_written_as_it_came",
                  lines({"a\x1b" "7", "plain \x1b[?25lline"}), lines({"a", "plain \x1b[?25lline"})},
        ClimbCase{"erased_and_redrawn",
                  lines({"10%", "20%\r" + ERASE + UP + ERASE + "50%", "60%"}),
                  lines({"50%", "60%"})},
        ClimbCase{"plain_lines_above_stay_as_they_came",
                  lines({"x\x1b[0m" + W + "y", "10%", "0\x1b[1F50%"}),
                  lines({"x\x1b[0m" + W + "y", "50%", "0"})}));

class ClimbLeftAlone : public testing::TestWithParam<ClimbCase> {};

// The lines the climb touches are written as they came, and so are those
// after it.
TEST_P(ClimbLeftAlone, IsWrittenAsItCame)
{
    const ClimbCase& c = GetParam();
    const std::string then = lines({"\x1b[1m10%", "0" + UP + "50%"});
    CollapseCounts counts;
    EXPECT_EQ(collapse(c.converted + then, 0, &counts), c.converted + then);
    EXPECT_EQ(counts.lines, 0u);
    EXPECT_EQ(counts.bytes_saved, 0);
    for (std::size_t piece = 1; piece < 12; ++piece) {
        EXPECT_EQ(collapse(c.converted + then, piece), c.converted + then) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClimbLeftAlone,
    testing::Values(
        ClimbCase{"above_the_first_line", lines({"abc" + UP + "X"}), ""},
        ClimbCase{"above_the_lines_held", lines({"abc", "def\x1b[2AX"}), ""},
        ClimbCase{"restore_with_nothing_saved", lines({"abc", "d\x1b" "8X"}), ""},
        ClimbCase{"position", lines({"abc", "d" + UP + "\x1b[1;1HX"}), ""},
        ClimbCase{"erase_the_screen", lines({"abc", "d" + UP + "\x1b[JX"}), ""},
        ClimbCase{"scroll_region", lines({"abc", "d" + UP + "\x1b[1;5rX"}), ""},
        ClimbCase{"position_query", lines({"abc", "d" + UP + "\x1b[6nX"}), ""},
        ClimbCase{"down", lines({"abc", "d" + UP + "\x1b[1BX"}), ""},
        ClimbCase{"private_up", lines({"abc", "d\x1b[?1AX"}), ""},
        ClimbCase{"invalid_utf8_climbed_over", lines({"bad \xff", "ok", "d\x1b[2AX"}), ""},
        ClimbCase{"invalid_utf8_after_the_climb", lines({"abc", "d" + UP + "\xfe"}), ""},
        ClimbCase{"sequence_cut_by_the_line_end", lines({"abc", "d" + UP + "\x1b["}), ""}));

// A line the window no longer holds cannot be climbed to: the window holds
// 256 lines and 16 KiB.
TEST(CollapseAcrossLines, AClimbAboveTheWindowLeavesTheLinesAsTheyCame)
{
    std::string many;
    for (int n = 0; n < 300; ++n) {
        many += lines({"line " + std::to_string(n)});
    }
    const std::string climbs = lines({"x\x1b[257AX"});
    EXPECT_EQ(collapse(many + climbs), many + climbs);
    const std::string within = lines({"x\x1b[255FX"});
    EXPECT_EQ(text_of(collapse(many + within)).substr(0, 14), "line 0\nline 1\n");
    EXPECT_NE(text_of(collapse(many + within)).find("\nXine 45\n"), std::string::npos);

    // Two of these lines fit in the window's bytes, three do not.
    const std::size_t size = Screen::MAX_BYTES * 7 / 16;
    const std::string wide = lines({std::string(size, 'a'), std::string(size, 'b'), std::string(size, 'c')});
    const std::string too_high = lines({"x\x1b[3AX"});
    EXPECT_EQ(collapse(wide + too_high), wide + too_high);
    const std::string copy = collapse(wide + lines({"x\x1b[2FX"}));
    EXPECT_EQ(text_of(copy), std::string(size, 'a') + "\nX" + std::string(size - 1, 'b') + "\n" +
                                 std::string(size, 'c') + "\nx\n");
}

// After a sequence whose effect is not known, where the cursor stands is not
// known either: the lines climbed over so far are written as they show,
// the cursor is taken back, and the rest comes as it came.
TEST(CollapseAcrossLines, AnUnknownSequenceLaterWritesTheRowsAndTakesTheCursorBack)
{
    const std::string converted = lines({"a", "b" + UP + "X", "c\x1b[HZ", "d" + UP + "Y"});
    EXPECT_EQ(collapse(converted), lines({"aX"}) + W + "c\r\x1b[1C\x1b[HZ" + CRLF + lines({"d" + UP + "Y"}));
    for (std::size_t piece = 1; piece < 12; ++piece) {
        EXPECT_EQ(collapse(converted, piece), collapse(converted)) << "pieces of " << piece;
    }
}

// A line without its line end keeps everything it holds.
TEST(CollapseAcrossLines, ALogEndingInsideADisplayKeepsItsRows)
{
    const std::string converted = lines({"10%", "20%"}) + W + "0\x1b[2F50%\r\n" + W + "60%";
    EXPECT_EQ(text_of(collapse(converted)), "50%\n60%\n0\n");
}

// A pipe that gives a few bytes at a time: pieces end anywhere in a line.
std::size_t read_a_few(std::FILE* in, char* buffer, std::size_t size)
{
    return std::fread(buffer, 1, std::min<std::size_t>(size, 7), in);
}

// Output frames end anywhere: a display whose first line ends a frame of
// lines that nothing redraws climbs back into that frame, and is collapsed
// as when the whole conversion goes through the collapse at once.
TEST(CollapseAcrossLines, ADisplayAcrossTwoFramesCollapses)
{
    const std::string display = "\x1b[34mA 1%\x1b[0m\nB 1%\r\x1b[2K\x1b[1A\x1b[2K\x1b[34mA 9%\x1b[0m\nB 9%\n";
    ConvertOptions options;
    options.collapse = true;
    trace_recorder::reset(false);
    for (std::size_t lines = 19640; lines < 19680; ++lines) {  // a frame ends after 196,608 bytes read
        std::string log;
        for (std::size_t n = 0; n < lines; ++n) {
            log += "plain 999\n";
        }
        log += display;
        const std::string expected = collapse(test_files::convert_bytes(log));
        for (const bool pipe : {false, lines % 8 == 0}) {  // a pipe read 7 bytes at a time is slow
            options.push_before_read = pipe;
            options.read_ahead = !pipe;
            options.read_some = pipe ? read_a_few : nullptr;
            ASSERT_EQ(test_files::convert_bytes(log, options), expected)
                << lines << " lines before, " << (pipe ? "a pipe" : "a file");
        }
    }
}

// Frames, a pipe's pieces and the copy's last lines, which the window holds
// back, give the bytes the collapse gives the whole conversion at once.
TEST(CollapseAcrossLines, ConvertsInEveryModeAsTheCollapseAlone)
{
    std::string log;
    for (int n = 0; n < 3000; ++n) {
        log += "line " + std::to_string(n) + " \x1b[1;31mred\x1b[0m done\n";
        if (n % 1000 == 999) {
            for (int frame = 0; frame < 50; ++frame) {
                log += "\x1b[34mA " + std::to_string(frame) + "%\x1b[0m\nB " + std::to_string(frame) +
                       "%\r\x1b[2K\x1b[1A\x1b[2K";
            }
            log += "A done\nB done\n";
        }
    }
    const std::string expected = collapse(test_files::convert_bytes(log));
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3000 + 3 * 2 + 1);
    ConvertOptions options;
    options.collapse = true;
    trace_recorder::reset(false);
    for (const bool pipe : {false, true}) {
        options.push_before_read = pipe;
        options.read_ahead = !pipe;
        options.read_some = pipe ? read_a_few : nullptr;
        EXPECT_EQ(test_files::convert_bytes(log, options), expected) << (pipe ? "a pipe" : "a file");
    }
}

}  // namespace
