// How albinate.exe, the GUI program, reaches a console: it starts with none.
#include "platform/platform.h"

#include <io.h>

#include <cstdint>
#include <cstdio>

namespace {

// True when the runtime's stream has a handle to write to: one the caller
// redirected, or a console.
bool has_handle(std::FILE* stream)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    return handle != -1 && handle != -2;
}

}  // namespace

// A GUI program gets the standard handles its caller redirected, and no
// others. Where one is missing, the console of the program that started it
// (cmd, PowerShell) takes its place, if there is one. A batch file and
// "start /wait" wait for the program; an interactive cmd does not.
void use_caller_console()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const bool has_out = has_handle(stdout);
    const bool has_error = has_handle(stderr);
    if ((has_out && has_error) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    if (!has_out) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!has_error) {
        std::freopen("CONOUT$", "w", stderr);
    }
}
