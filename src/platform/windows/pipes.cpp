// A reader that goes away on Windows: the write fails, and the program ends
// quietly with status 1, as Windows has no signal for it.
#include "platform/platform.h"

void ignore_broken_pipes() {}

bool is_reader_gone(SystemError error)
{
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

int end_for_gone_reader()
{
    return 1;
}
