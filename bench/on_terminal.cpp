// Runs a program as if someone sat at a terminal: its standard input and
// output go to a new pseudo-terminal, the answers are typed into it at once,
// and everything it shows is copied to a file. Its standard error goes to
// /dev/null, as in the other timed runs.
//
//   on_terminal ANSWERS SHOWN PROGRAM [ARGUMENT...]
//
// Exits with the program's own status, or 2 when it cannot run it.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno != EINTR) {
            return false;
        }
        done += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    return true;
}

// Copies what the terminal shows until the program lets go of it.
void copy_shown(int terminal, std::FILE* shown)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;  // EIO once the program's side is closed
        }
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), shown);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: on_terminal ANSWERS SHOWN PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    std::ifstream answers_file(argv[1], std::ios::binary);
    const std::string answers{std::istreambuf_iterator<char>(answers_file), {}};
    std::FILE* shown = std::fopen(argv[2], "wb");
    if (!answers_file || shown == nullptr) {
        std::perror("on_terminal");
        return 2;
    }
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        std::perror("on_terminal: forkpty");
        return 2;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    if (!write_all(terminal, answers)) {
        std::perror("on_terminal: typing the answers");
    }
    copy_shown(terminal, shown);
    std::fclose(shown);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
