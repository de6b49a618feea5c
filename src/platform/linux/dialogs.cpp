// The Windows dialog calls on Linux, handed to the backend picked for this
// run: GTK windows when a display is reachable, questions in the terminal
// otherwise. ALBINATE_DIALOGS=terminal or =gtk forces the choice. The GTK
// dialogs come from a module opened only here, once they are picked. Which
// answers the file dialogs take, and the words for those they refuse, are
// decided here for both backends.
#include "dialogs.h"
#include "gtk_module.h"
#include "platform/platform.h"
#include "terminal/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

const GtkModule* gtk = nullptr;  // set once the GTK dialogs are in use

// Windows were asked for and none can be shown. Answering in the terminal
// instead could leave a script waiting on a question no one reads, and
// ending silently would look like a cancel: say why, and end with status 1.
[[noreturn]] void no_windows_for_forced_gtk(const std::string& why)
{
    std::fprintf(stderr, "albinate: ALBINATE_DIALOGS=gtk, pero %s\n", why.c_str());
    std::exit(1);
}

// Where GTK was not asked for by name, a missing module only means the
// terminal instead. The reason is shown where no trace can be mixed into it.
void note_terminal_instead(const std::string& why)
{
    if (isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "albinate: %s; se pregunta en el terminal\n", why.c_str());
    }
}

const DialogBackend& forced_gtk()
{
    std::string problem;
    gtk = load_gtk_module(problem);
    if (gtk == nullptr) {
        no_windows_for_forced_gtk(problem);
    }
    if (!gtk->start()) {
        no_windows_for_forced_gtk("no se pudo abrir la pantalla (DISPLAY o WAYLAND_DISPLAY)");
    }
    return gtk->dialogs;
}

// GTK where a display is named and both the module and GTK start there.
const DialogBackend& automatic()
{
    if (!display_named()) {
        return terminal_dialogs();
    }
    std::string problem;
    const GtkModule* module = load_gtk_module(problem);
    if (module == nullptr) {
        note_terminal_instead(problem);
        return terminal_dialogs();
    }
    if (!module->start()) {
        return terminal_dialogs();
    }
    gtk = module;
    return gtk->dialogs;
}

const DialogBackend& choose()
{
    const char* forced = std::getenv("ALBINATE_DIALOGS");
    if (forced != nullptr && std::strcmp(forced, "terminal") == 0) {
        return terminal_dialogs();
    }
    if (forced != nullptr && std::strcmp(forced, "gtk") == 0) {
        return forced_gtk();
    }
    return automatic();
}

const DialogBackend& backend()
{
    static const DialogBackend& chosen = choose();
    return chosen;
}

// The GTK dialogs show progress in a window of theirs, the terminal ones on
// a line of the terminal.
const ProgressDisplay& progress_for_backend()
{
    backend();
    return gtk != nullptr ? gtk->progress : terminal_progress();
}

}  // namespace

const ProgressDisplay& progress_display()
{
    static const ProgressDisplay& chosen = progress_for_backend();
    return chosen;
}

namespace {

constexpr char NO_SUCH_FILE[] = "No existe ese archivo.";
constexpr char NOT_A_FILE[] = "Eso no es un archivo.";
constexpr char NO_SUCH_FOLDER[] = "No existe esa carpeta.";
constexpr char A_FOLDER[] = "Eso es una carpeta.";
constexpr char TOO_LONG[] = "La ruta es demasiado larga.";

bool is_folder_path(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The open dialog takes what its flags ask for: an existing file, in an
// existing folder.
const char* open_refusal(const OPENFILENAMEA& record, const char* path)
{
    if (*path == '\0') {
        return NOT_A_FILE;
    }
    struct stat info {};
    if ((record.Flags & OFN_FILEMUSTEXIST) != 0) {
        if (stat(path, &info) != 0) {
            return NO_SUCH_FILE;
        }
        if (!S_ISREG(info.st_mode)) {
            return NOT_A_FILE;
        }
    }
    if ((record.Flags & OFN_PATHMUSTEXIST) != 0 && !is_folder_path(folder_of(path))) {
        return NO_SUCH_FOLDER;
    }
    return nullptr;
}

// The save dialog takes any name that is not a folder.
const char* save_refusal(const OPENFILENAMEA&, const char* path)
{
    if (*path == '\0') {
        return NOT_A_FILE;
    }
    return is_folder_path(path) ? A_FOLDER : nullptr;
}

// Puts the chosen path into the record's buffer; a path that does not fit
// fails the dialog, as on Windows.
BOOL deliver(OPENFILENAMEA& record, const std::string& path)
{
    if (path.size() + 1 > record.nMaxFile) {
        backend().show_failure(record, TOO_LONG);
        return 0;
    }
    path.copy(record.lpstrFile, path.size());
    record.lpstrFile[path.size()] = '\0';
    return 1;
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA* record)
{
    std::string path;
    return backend().open_file(*record, open_refusal, path) ? deliver(*record, path) : 0;
}

BOOL WINAPI GetSaveFileNameA(OPENFILENAMEA* record)
{
    std::string path;
    return backend().save_file(*record, save_refusal, path) ? deliver(*record, path) : 0;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    return backend().message_box(text, caption, type);
}

// The terminal's overwrite question names the log itself; GTK's cannot.
bool save_dialog_names_the_log()
{
    backend();
    return gtk == nullptr;
}

// The backend is chosen here, before the first dialog, so that GTK is
// started (or not) before anything else of the run needs to know.
void WINAPI InitCommonControls()
{
    backend();
}
