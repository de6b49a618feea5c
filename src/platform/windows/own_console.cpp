// How albinate.com, the console twin, reaches a console: it has one from the
// start, its caller's when cmd or PowerShell started it, and its standard
// streams are already there, redirected or not.
#include "platform/platform.h"

// Only the system's error boxes, such as "no disk in the drive", are turned
// off: in the modes for scripts a failure is a line on standard error.
void use_caller_console()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}
