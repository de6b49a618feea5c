// A reader that goes away on Linux. SIGPIPE is ignored while the program
// runs, so that a trace nobody reads any more is a failed write, not the end
// of the conversion. When the converted log itself has lost its reader, the
// program ends as cat would: by SIGPIPE, unless its caller ignored it.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>

namespace {

bool ignored_by_caller = false;

}  // namespace

void ignore_broken_pipes()
{
    ignored_by_caller = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

bool is_reader_gone(SystemError error)
{
    return error == EPIPE;
}

int end_for_gone_reader()
{
    if (!ignored_by_caller) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    return 1;
}
