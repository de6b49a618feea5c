// The Linux program starts here: it makes its standard streams safe to use
// and hands its arguments to the same entry point as Windows, through the
// argument list Windows keeps for it (__argc, __argv).
#include "platform/platform.h"

#include <clocale>
#include <fcntl.h>
#include <unistd.h>

int __argc = 0;
char** __argv = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace {

// Files opened later must not take the place of a missing standard stream:
// the trace would then be written into the converted log. A closed standard
// stream takes the null device open the other way round, so that using it
// still fails, with the system's reason for a closed stream: a closed
// standard input is no empty log, whose copy would replace a destination.
void keep_standard_streams_taken()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    keep_standard_streams_taken();
    // The system's reasons for a failure in the user's language and encoding.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    ignore_broken_pipes();  // a vanished reader is a write error, not a crash
    __argc = argc;
    __argv = argv;
    char no_command_line[] = "";
    return WinMain(nullptr, nullptr, no_command_line, 0);
}
