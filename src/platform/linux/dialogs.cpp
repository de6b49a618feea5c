// The Windows dialog calls on Linux, handed to the backend picked for this
// run.
#include "dialogs.h"

namespace {

const DialogBackend& backend()
{
    static const DialogBackend& chosen = terminal_dialogs();
    return chosen;
}

}  // namespace

const ProgressDisplay& progress_display()
{
    static const ProgressDisplay& chosen = terminal_progress();
    return chosen;
}

BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA* record)
{
    return backend().open_file(record);
}

BOOL WINAPI GetSaveFileNameA(OPENFILENAMEA* record)
{
    return backend().save_file(record);
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    return backend().message_box(text, caption, type);
}

void WINAPI InitCommonControls() {}
