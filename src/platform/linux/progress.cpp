// The progress of a conversion on Linux is drawn by the display that goes
// with the dialogs in use: a line in the terminal, or a GTK window.
#include "dialogs.h"
#include "platform/progress_display.h"

bool draw_progress(const ProgressState& state)
{
    progress_display().show(state);
    return true;
}

void remove_progress()
{
    progress_display().hide();
}
