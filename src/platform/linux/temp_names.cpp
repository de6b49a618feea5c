// The names of the hidden temporary files, kept where a signal handler can
// read them: SIGINT, SIGTERM and SIGHUP remove the file before the program
// ends as the signal would end it. Only what is safe in a signal handler
// runs there: unlink, sigaction and raise on a fixed buffer.
#include "temp_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The name of a named temporary file, kept where a signal handler can read
// it: an interrupted run removes the file before it ends.
char pending_name[PATH_MAX];
const int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_and_stop(int signal)
{
    if (pending_name[0] != '\0') {
        unlink(pending_name);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);  // delivered on return, ending the run as the signal would have
}

// Signals that the program ignores, such as a hang-up under nohup, stay
// ignored.
void watch_interruptions()
{
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    for (const int signal : INTERRUPTIONS) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            action.sa_handler = remove_pending_and_stop;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            sigaction(signal, &action, nullptr);
        }
    }
}

// Holds the interruptions back while the pending name and the file it names
// change together, so that the handler never sees one without the other.
// They come back when it goes out of scope, on every way out of the block,
// with errno kept for the caller.
struct InterruptionsHeld {
    sigset_t previous;  // the mask to put back

    InterruptionsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : INTERRUPTIONS) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~InterruptionsHeld()
    {
        const int reason = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        errno = reason;
    }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

void set_pending(const std::string& name)
{
    const std::size_t length = std::min(name.size(), sizeof pending_name - 1);
    std::memcpy(pending_name, name.data(), length);
    pending_name[length] = '\0';
}

}  // namespace

int create_named(const std::string& folder, std::string& name)
{
    if (folder.size() + sizeof "/.albinate-XXXXXX" > sizeof pending_name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    watch_interruptions();
    const InterruptionsHeld held;
    std::string pattern = folder + "/.albinate-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        name = pattern;
        set_pending(name);
    }
    return fd;
}

void remove_named(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    const InterruptionsHeld held;
    unlink(name.c_str());
    pending_name[0] = '\0';
}

bool make_named(const std::string& name, const std::function<bool()>& make)
{
    watch_interruptions();
    const InterruptionsHeld held;
    if (!make()) {
        return false;
    }
    set_pending(name);
    return true;
}

bool rename_named(const std::string& name, const std::string& target)
{
    const InterruptionsHeld held;
    if (std::rename(name.c_str(), target.c_str()) != 0) {
        return false;
    }
    pending_name[0] = '\0';
    return true;
}
