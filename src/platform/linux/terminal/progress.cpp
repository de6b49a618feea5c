// The progress of a conversion as one line on the terminal, rewritten in
// place: the percentage, the bytes read so far, the rate and the log's name.
// It is shown only to someone at a terminal, that is when both the answers
// and the questions go through one, and where the questions go: a script
// that pipes the answers in, or keeps what the program says, gets no
// progress line among its text.
#include "backend.h"
#include "conversation.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>

namespace {

constexpr char CLEAR_LINE[] = "\r\x1b[K";  // back to the line's start, and wipe it
constexpr double MIB = 1024.0 * 1024.0;
constexpr double GIB = 1024.0 * MIB;

std::string amount(double bytes)
{
    char text[32];
    if (bytes >= GIB) {
        std::snprintf(text, sizeof text, "%.2f GiB", bytes / GIB);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / MIB);
    }
    return text;
}

std::string describe(const ProgressState& state)
{
    const auto done = static_cast<double>(state.done);
    std::string line;
    if (state.total > 0) {
        const double share = std::min(1.0, done / static_cast<double>(state.total));
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3d %%", static_cast<int>(share * 100.0));
        line = std::string(percent) + "  " + amount(done) + " de " +
               amount(static_cast<double>(state.total));
    } else {
        line = amount(done);
    }
    if (state.seconds > 0) {
        line += "  " + amount(done / state.seconds) + "/s";
    }
    return line + "  " + state.name;
}

// A line wider than the terminal would wrap, and the next rewrite would
// leave its first part behind: cut it to the width, at a character border.
void fit_to_terminal(std::string& line)
{
    winsize size{};
    if (ioctl(fileno(question_stream()), TIOCGWINSZ, &size) != 0 || size.ws_col < 2) {
        return;
    }
    std::size_t width = size.ws_col - 1u;
    if (line.size() <= width) {
        return;
    }
    while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80) {
        --width;  // a UTF-8 continuation byte: not the start of a character
    }
    line.resize(width);
}

void show(const ProgressState& state)
{
    if (!at_terminal()) {
        return;
    }
    std::string line = describe(state);
    fit_to_terminal(line);
    say('\r' + line + "\x1b[K");
}

void hide()
{
    if (at_terminal()) {
        say(CLEAR_LINE);
    }
}

const ProgressDisplay TERMINAL_PROGRESS{show, hide};

}  // namespace

const ProgressDisplay& terminal_progress()
{
    return TERMINAL_PROGRESS;
}
