#include "conversation.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The controlling terminal, open for writing, when standard input is that
// terminal and standard output is no terminal; null otherwise. A terminal
// that only standard input reads (not the session's own) is not where the
// person's questions belong, and a session without a terminal has none.
std::FILE* controlling_terminal()
{
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) != 0 ||
        tcgetsid(STDIN_FILENO) != getsid(0)) {
        return nullptr;
    }
    const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

}  // namespace

std::FILE* question_stream()
{
    static std::FILE* const stream = [] {
        std::FILE* terminal = controlling_terminal();
        return terminal != nullptr ? terminal : stdout;
    }();
    return stream;
}

void say(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), question_stream());
    std::fflush(question_stream());
}

bool at_terminal()
{
    static const bool answer =
        isatty(STDIN_FILENO) != 0 && isatty(fileno(question_stream())) != 0;
    return answer;
}
