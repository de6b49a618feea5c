// The Windows dialog calls on Linux, handed to the backend picked for this
// run: GTK windows when a display is reachable, questions in the terminal
// otherwise. ALBINATE_DIALOGS=terminal or =gtk forces the choice.
#include "dialogs.h"
#include "gtk_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool has_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool display_named()
{
    return has_value("DISPLAY") || has_value("WAYLAND_DISPLAY");
}

// Windows were asked for and none can be shown. Answering in the terminal
// instead could leave a script waiting on a question no one reads, and
// ending silently would look like a cancel: say why, and end with status 1.
[[noreturn]] void no_display_for_forced_gtk()
{
    std::fputs("albinate: ALBINATE_DIALOGS=gtk, pero no se pudo abrir la pantalla "
               "(DISPLAY o WAYLAND_DISPLAY)\n",
               stderr);
    std::exit(1);
}

const DialogBackend& choose()
{
    const char* forced = std::getenv("ALBINATE_DIALOGS");
    if (forced != nullptr && std::strcmp(forced, "terminal") == 0) {
        return terminal_dialogs();
    }
    if (forced != nullptr && std::strcmp(forced, "gtk") == 0) {
        if (!start_gtk()) {
            no_display_for_forced_gtk();
        }
        return gtk_dialogs();
    }
    if (display_named() && start_gtk()) {
        return gtk_dialogs();
    }
    return terminal_dialogs();
}

const DialogBackend& backend()
{
    static const DialogBackend& chosen = choose();
    return chosen;
}

}  // namespace

// The GTK dialogs show progress in a window of theirs, the terminal ones on
// a line of the terminal.
const ProgressDisplay& progress_display()
{
    static const ProgressDisplay& chosen =
        &backend() == &gtk_dialogs() ? gtk_progress() : terminal_progress();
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

// The backend is chosen here, before the first dialog, so that GTK is
// started (or not) before anything else of the run needs to know.
void WINAPI InitCommonControls()
{
    backend();
}
