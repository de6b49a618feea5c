// The progress of a conversion on Linux is drawn by the display that goes
// with the dialogs in use: a line in the terminal, or a GTK window.
#include "dialogs.h"
#include "platform/progress_display.h"

#include <sys/stat.h>

std::uint64_t progress_total(std::FILE* source)
{
    struct stat info {};
    if (fstat(fileno(source), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool draw_progress(const ProgressState& state)
{
    progress_display().show(state);
    return true;
}

void remove_progress()
{
    progress_display().hide();
}
