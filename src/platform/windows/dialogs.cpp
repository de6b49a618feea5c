// The Windows dialogs are the system's own: the flow calls them directly.
#include "platform/platform.h"

// The system's question about replacing a file cannot tell that the file is
// the log being converted.
bool save_dialog_names_the_log()
{
    return false;
}
