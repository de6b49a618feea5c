// Terminal stand-ins for the Windows dialogs and message box. What they show
// goes where the questions belong (conversation.h): standard output, or the
// terminal the answers are typed at; answers are read a line at a time from
// standard input, edited at a terminal, plain from a pipe or a file. Paths
// are taken as people type and paste them. The end of the input at a
// question counts as Cancel, except where nobody can have answered: an
// input that is no terminal and ends before the first answer. Which answers
// are taken is decided in ../dialogs.cpp; here they are only asked for, and
// refusals shown.
#include "answers.h"
#include "backend.h"
#include "conversation.h"
#include "line_reader.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The copy the last save question chose, for the closing message.
std::string saved_path;

// Whether any question of this run has had an answer.
bool answered = false;

// An input that is no terminal and ends before the first answer means that
// nobody is there: a cron line or a CI step that forgot -o or --batch.
// Taking that as Cancel would end the step with status 0 and no copy, so
// the run ends here with status 1, saying why where a script keeps it.
[[noreturn]] void end_for_nobody_to_ask()
{
    std::fprintf(stderr, "albinate: no hay nadie a quien preguntar: la entrada estándar no es un "
                         "terminal y terminó sin respuesta; en scripts, usa -o o --batch\n");
    std::exit(1);
}

// A failure told where nobody reads it (a cron line sends standard output
// away) is said on standard error too, on one line. Nothing was converted
// before the first answer, so no trace is there to mix with.
void tell_failure_to_nobody(std::string text)
{
    for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at)) {
        text.replace(at, 2, ": ");
    }
    std::fprintf(stderr, "albinate: %s\n", text.c_str());
}

// Asks `question` and reads the answer; `folder` is where Tab completes
// names, and only answers that are paths are worth keeping in the history.
bool ask(const std::string& question, std::string& answer, const std::string& folder = "",
         bool path = false)
{
    if (!read_answer(question + " ", folder, path, answer)) {
        say("\n");  // leave the terminal on a fresh line
        if (!answered && isatty(STDIN_FILENO) == 0) {
            end_for_nobody_to_ask();
        }
        return false;
    }
    answered = true;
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

void show_header(const OPENFILENAMEA& record)
{
    say(std::string{"\n== "} + (record.lpstrTitle != nullptr ? record.lpstrTitle : "") + " ==\n");
}

void show_filter(const char* filter)
{
    if (filter == nullptr) {
        return;
    }
    std::string line = "Tipos:";
    for (const char* entry = filter; *entry != '\0';) {
        const char* pattern = entry + std::char_traits<char>::length(entry) + 1;
        line += std::string{"  "} + entry + " (" + pattern + ")";
        entry = pattern + std::char_traits<char>::length(pattern) + 1;
    }
    say(line + "\n");
}

// True when `fd` reads the regular file `target` describes.
bool reads_file(int fd, const struct stat& target)
{
    struct stat info {};
    return (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY && fstat(fd, &info) == 0 &&
           S_ISREG(info.st_mode) && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
}

// The log being converted is open for reading while its destination is
// asked for: a file this run holds open for reading, the standard streams
// apart, is that very log, whatever name leads to it.
bool is_log_being_converted(const std::string& path)
{
    struct stat target {};
    DIR* open_files = stat(path.c_str(), &target) == 0 ? opendir("/proc/self/fd") : nullptr;
    if (open_files == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(open_files)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > STDERR_FILENO && fd != dirfd(open_files) && reads_file(fd, target)) {
            found = true;
            break;
        }
    }
    closedir(open_files);
    return found;
}

// Asks whether the existing file at `path` may be replaced, until the answer
// is a clear yes or no; the end of the input cancels. When it is the log
// itself, the question says so: its answer replaces the log with its copy.
bool confirm_overwrite(const std::string& path, bool& cancelled)
{
    const std::string question =
        is_log_being_converted(path)
            ? "«" + path + "» es el log que se está convirtiendo. ¿Reemplazarlo por su copia? (s/n)"
            : "Ya existe «" + path + "». ¿Reemplazarlo? (s/n)";
    std::string answer;
    while (ask(question, answer)) {
        const Reply reply = yes_or_no(answer);
        if (reply != Reply::unclear) {
            cancelled = false;
            return reply == Reply::yes;
        }
        say("Responde s (sí) o n (no).\n");
    }
    cancelled = true;
    return false;
}

// A refused answer, or a failed dialog, is told on a line of its own.
void show_refusal(const OPENFILENAMEA&, const char* reason)
{
    say(std::string{reason} + "\n");
}

bool open_file(const OPENFILENAMEA& record, Refusal refusal, std::string& path)
{
    show_header(record);
    show_filter(record.lpstrFilter);
    std::string answer;
    while (ask("Archivo:", answer, current_folder(), true)) {
        path = answered_path(answer);
        if (path.empty()) {
            continue;
        }
        if (const char* reason = refusal(record, path.c_str())) {
            show_refusal(record, reason);
            continue;
        }
        return true;
    }
    return false;
}

// An empty answer takes the proposal, when there is one.
bool save_file(const OPENFILENAMEA& record, Refusal refusal, std::string& path)
{
    show_header(record);
    const std::string proposal = record.lpstrFile;
    if (!proposal.empty()) {
        say("Propuesta: " + proposal + "\n");
    }
    saved_path.clear();
    std::string answer;
    while (ask(proposal.empty() ? "Guardar como:" : "Guardar como (Intro acepta la propuesta):",
               answer, current_folder(), true)) {
        const std::string chosen = answered_path(answer);
        if (chosen.empty() && proposal.empty()) {
            continue;
        }
        path = chosen.empty() ? proposal : chosen;
        if (const char* reason = refusal(record, path.c_str())) {
            show_refusal(record, reason);
            continue;
        }
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && (record.Flags & OFN_OVERWRITEPROMPT) != 0) {
            bool cancelled = false;
            if (!confirm_overwrite(path, cancelled)) {
                if (cancelled) {
                    return false;
                }
                continue;
            }
        }
        saved_path = path;
        return true;
    }
    return false;
}

// The closing message of a saved log ends with where its copy went, on a
// line of its own, so that it can be copied from the terminal.
int message_box(LPCSTR text, LPCSTR caption, UINT type)
{
    say(std::string{"\n["} + (caption != nullptr ? caption : "") + "] " +
        (text != nullptr ? text : "") + "\n");
    if ((type & 0xF0U) == MB_ICONINFORMATION && !saved_path.empty()) {
        say(saved_path + "\n");
    }
    // Not a question: the end of the input only closes the message.
    std::string answer;
    if (read_answer("(Intro para cerrar) ", "", false, answer)) {
        answered = true;
        return IDOK;
    }
    say("\n");
    if (!answered && isatty(STDIN_FILENO) == 0 && (type & 0xF0U) == MB_ICONERROR) {
        tell_failure_to_nobody(text != nullptr ? text : "");
    }
    return IDOK;
}

}  // namespace

const DialogBackend& terminal_dialogs()
{
    static const DialogBackend backend{open_file, save_file, show_refusal, show_refusal, message_box};
    return backend;
}
