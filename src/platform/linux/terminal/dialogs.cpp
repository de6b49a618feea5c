// Terminal stand-ins for the Windows dialogs and message box. What they show
// goes to standard output; answers are read a line at a time from standard
// input, edited at a terminal, plain from a pipe or a file. Paths are taken
// as people type and paste them. The end of the input at any question counts
// as Cancel.
#include "answers.h"
#include "backend.h"
#include "line_reader.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The copy the last save question chose, for the closing message.
std::string saved_path;

// Asks `question` and reads the answer; `folder` is where Tab completes
// names, and only answers that are paths are worth keeping in the history.
bool ask(const std::string& question, std::string& answer, const std::string& folder = "",
         bool path = false)
{
    if (!read_answer(question + " ", folder, path, answer)) {
        std::cout << '\n';  // leave the terminal on a fresh line
        return false;
    }
    return true;
}

std::string current_folder()
{
    std::vector<char> name(4096);
    while (getcwd(name.data(), name.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";
        }
        name.resize(name.size() * 2);
    }
    return name.data();
}

// Makes `name` absolute against the current folder, as the system resolves
// it when the name is opened: a ".." behind a link leads out of the link's
// target, as on the command line. A name in a folder that does not exist is
// only made absolute, steps and all: nothing can be opened there anyway.
std::string full_path(const std::string& name)
{
    const std::string resolved = full_path_of(name.c_str());
    if (!resolved.empty()) {
        return resolved;
    }
    return name.front() == '/' ? name : current_folder() + "/" + name;
}

bool exists(const std::string& path, struct stat& info)
{
    return stat(path.c_str(), &info) == 0;
}

// The full path an answer means, relative names taken in the current
// folder, as a shell takes them; empty for an answer that holds no path at
// all.
std::string answered_path(const std::string& answer)
{
    const char* home = std::getenv("HOME");
    const std::string path =
        clean_path_answer(answer, home != nullptr ? home : "", [](const std::string& name) {
            struct stat info {};
            return !name.empty() && lstat(name.c_str(), &info) == 0;
        });
    return path.empty() ? path : full_path(path);
}

// The reason a path is not acceptable to the open dialog, or null.
const char* open_refusal(const std::string& path, DWORD flags)
{
    struct stat info {};
    if ((flags & OFN_FILEMUSTEXIST) != 0) {
        if (!exists(path, info)) {
            return "No existe ese archivo.";
        }
        if (!S_ISREG(info.st_mode)) {
            return "Eso no es un archivo.";
        }
    }
    if ((flags & OFN_PATHMUSTEXIST) != 0 &&
        (!exists(folder_of(path), info) || !S_ISDIR(info.st_mode))) {
        return "No existe esa carpeta.";
    }
    return nullptr;
}

void show_header(const OPENFILENAMEA& record)
{
    std::cout << "\n== " << (record.lpstrTitle != nullptr ? record.lpstrTitle : "") << " ==\n";
}

void show_filter(const char* filter)
{
    if (filter == nullptr) {
        return;
    }
    std::cout << "Tipos:";
    for (const char* entry = filter; *entry != '\0';) {
        const char* pattern = entry + std::char_traits<char>::length(entry) + 1;
        std::cout << "  " << entry << " (" << pattern << ")";
        entry = pattern + std::char_traits<char>::length(pattern) + 1;
    }
    std::cout << "\n";
}

// Puts the chosen path into the record's buffer; a path that does not fit
// fails the dialog, as on Windows.
BOOL deliver(OPENFILENAMEA& record, const std::string& path)
{
    if (path.size() + 1 > record.nMaxFile) {
        std::cout << "La ruta es demasiado larga.\n";
        return 0;
    }
    path.copy(record.lpstrFile, path.size());
    record.lpstrFile[path.size()] = '\0';
    return 1;
}

// Asks whether the existing file at `path` may be replaced, until the answer
// is a clear yes or no; the end of the input cancels.
bool confirm_overwrite(const std::string& path, bool& cancelled)
{
    const std::string question = "Ya existe «" + path + "». ¿Reemplazarlo? (s/n)";
    std::string answer;
    while (ask(question, answer)) {
        const Reply reply = yes_or_no(answer);
        if (reply != Reply::unclear) {
            cancelled = false;
            return reply == Reply::yes;
        }
        std::cout << "Responde s (sí) o n (no).\n";
    }
    cancelled = true;
    return false;
}

BOOL open_file(OPENFILENAMEA* record)
{
    show_header(*record);
    show_filter(record->lpstrFilter);
    std::string answer;
    while (ask("Archivo:", answer, current_folder(), true)) {
        const std::string path = answered_path(answer);
        if (path.empty()) {
            continue;
        }
        if (const char* refusal = open_refusal(path, record->Flags)) {
            std::cout << refusal << "\n";
            continue;
        }
        return deliver(*record, path);
    }
    return 0;
}

BOOL save_file(OPENFILENAMEA* record)
{
    show_header(*record);
    const std::string proposal = record->lpstrFile;
    if (!proposal.empty()) {
        std::cout << "Propuesta: " << proposal << "\n";
    }
    saved_path.clear();
    std::string answer;
    while (ask(proposal.empty() ? "Guardar como:" : "Guardar como (Intro acepta la propuesta):",
               answer, current_folder(), true)) {
        const std::string chosen = answered_path(answer);
        if (chosen.empty() && proposal.empty()) {
            continue;
        }
        const std::string path = chosen.empty() ? proposal : chosen;
        struct stat info {};
        const bool found = exists(path, info);
        if (found && S_ISDIR(info.st_mode)) {
            std::cout << "Eso es una carpeta.\n";
            continue;
        }
        if (found && (record->Flags & OFN_OVERWRITEPROMPT) != 0) {
            bool cancelled = false;
            if (!confirm_overwrite(path, cancelled)) {
                if (cancelled) {
                    return 0;
                }
                continue;
            }
        }
        if (!deliver(*record, path)) {
            return 0;
        }
        saved_path = path;
        return 1;
    }
    return 0;
}

// The closing message of a saved log ends with where its copy went, on a
// line of its own, so that it can be copied from the terminal.
int message_box(LPCSTR text, LPCSTR caption, UINT type)
{
    std::cout << "\n[" << (caption != nullptr ? caption : "") << "] "
              << (text != nullptr ? text : "") << "\n";
    if ((type & 0xF0U) == MB_ICONINFORMATION && !saved_path.empty()) {
        std::cout << saved_path << "\n";
    }
    std::string answer;
    ask("(Intro para cerrar)", answer);
    return IDOK;
}

}  // namespace

const DialogBackend& terminal_dialogs()
{
    static const DialogBackend backend{open_file, save_file, message_box};
    return backend;
}
