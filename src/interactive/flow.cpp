#include "interactive.h"

#include "save/save.h"

#include "platform/platform.h"
#include "recolor/recolor.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each string ends in NUL; the literal's own NUL ends the list.
constexpr char FILTER[] = "Archivos de texto\0*.txt;\0Todos los archivos\0*.*\0";
constexpr char OPEN_TITLE[] = "Selecciona el log a convertir";
constexpr char SAVE_TITLE[] = "Introduce el nombre del archivo de destino";
constexpr char CAPTION[] = "Dude";
constexpr char DONE_TEXT[] = "Ale, ya puedes ir a subir el log";
constexpr char OWN_LOG_TEXT[] = "es el log que se está convirtiendo. ¿Reemplazarlo por su copia?";

static_assert(sizeof(void*) != 4 || OPENFILENAME_SIZE_VERSION_400A == 76,
              "the 32-bit dialog record is 76 bytes");

// Both dialogs get a record zeroed afresh, with only these fields set.
void prepare_record(OPENFILENAMEA& record, char (&path)[PATH_CAPACITY], const char* title,
                    DWORD flags)
{
    std::memset(&record, 0, OPENFILENAME_SIZE_VERSION_400A);
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.lpstrFilter = FILTER;
    record.nFilterIndex = 1;
    record.lpstrFile = path;
    record.nMaxFile = PATH_CAPACITY;
    record.lpstrTitle = title;
    record.Flags = flags;
}

// Says that a log could not be opened or its copy not saved: the log's name
// when several were named, the fixed sentence, then the reason as a
// paragraph of its own. Returns the failure status.
int report_failure(const std::string& log, const char* sentence, SystemError reason)
{
    std::string text = log.empty() ? sentence : log + ": " + sentence;
    const std::string words = describe_reason(reason);
    if (!words.empty()) {
        text += "\n\n" + words;
    }
    MessageBoxA(nullptr, text.c_str(), CAPTION, MB_ICONERROR);
    return 1;
}

// True when saving to `path` would replace the log open as `source`, by its
// own name or any other that leads to it.
bool replaces_the_log(const char* path, std::FILE* source)
{
    const std::string key = file_key(path);
    return !key.empty() && key == file_key(source);
}

// Asks whether the log at `path` may be replaced by its own copy; no is the
// default, so that a hasty Return keeps the log.
bool confirm_replacing_the_log(const char* path)
{
    const std::string text = std::string{"«"} + path + "» " + OWN_LOG_TEXT;
    return MessageBoxA(nullptr, text.c_str(), CAPTION, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

// Shows the save dialog until the user cancels (false) or picks where the
// copy of the log open as `source` goes. The dialog's own question about
// replacing a file does not always tell that the file is the log itself:
// then a yes to it is asked for once more, and a no shows the dialog again.
bool choose_destination(OPENFILENAMEA& record, std::FILE* source)
{
    while (GetSaveFileNameA(&record) != 0) {
        if (save_dialog_names_the_log() || !replaces_the_log(record.lpstrFile, source) ||
            confirm_replacing_the_log(record.lpstrFile)) {
            return true;
        }
    }
    return false;
}

// Takes the log whose full path is in `path` from its opening to the closing
// message: the proposal, the save dialog, the conversion. A device or a pipe
// is refused: a /dev/zero picked by mistake would fill the disk. `log` names
// the log in a failure's message, when several were named. Returns 1 when
// the log could not be opened or its copy not saved, and 0 otherwise, a
// cancelled save dialog included.
int convert_chosen_log(char (&path)[PATH_CAPACITY], OPENFILENAMEA& record,
                       const ConvertOptions& options, const std::string& log = {})
{
    if (is_stream_destination(path)) {
        return report_failure(log, UNOPENED_TEXT, NOT_A_FILE);
    }
    std::FILE* source = open_source(path);
    if (source == nullptr) {
        return report_failure(log, UNOPENED_TEXT, last_system_error());
    }
    const std::string source_path = path;  // the proposal takes the buffer next
    propose_destination_name(path);
    prepare_record(record, path, SAVE_TITLE, OFN_OVERWRITEPROMPT);
    if (!choose_destination(record, source)) {
        std::fclose(source);
        return 0;
    }
    progress_begin(source, source_path.c_str());
    const Outcome outcome = save_converted(source, path, options);
    progress_end();  // gone before the message comes up
    if (!outcome.saved) {
        return report_failure(log, outcome.failure, outcome.reason);
    }
    std::string text = DONE_TEXT;
    const std::string notice = ctrl_z_notice(outcome.report);
    if (!notice.empty()) {
        text += "\n\n" + notice;
    }
    MessageBoxA(nullptr, text.c_str(), CAPTION, MB_ICONINFORMATION);
    return 0;
}

// A log named on the command line takes the open dialog's place: its full
// path, as the dialog would return it, goes into `path`. False, with the
// reason in unopened_reason(), when the name cannot be resolved or is not a
// file.
bool resolve_named_log(const char* name, char (&path)[PATH_CAPACITY])
{
    std::memset(path, 0, PATH_CAPACITY);
    return full_path_name(name, path, PATH_CAPACITY) && is_regular_file(path);
}

// A log named when the program was started takes the open dialog's place:
// it is made the full path the dialog would return, and must be a file.
// `log` is its name in a failure's message, empty when it is the only log.
int convert_named_log(const std::string& log, const char* name, char (&path)[PATH_CAPACITY],
                      OPENFILENAMEA& record, const ConvertOptions& options)
{
    if (!resolve_named_log(name, path)) {
        return report_failure(log, UNOPENED_TEXT, unopened_reason());
    }
    return convert_chosen_log(path, record, options, log);
}

}  // namespace

int run_dialog_flow(const std::vector<std::string>& logs, const ConvertOptions& options)
{
    char path[PATH_CAPACITY];
    std::memset(path, 0, sizeof path);
    InitCommonControls();

    OPENFILENAMEA record;
    if (logs.empty()) {
        prepare_record(record, path, OPEN_TITLE, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
        if (GetOpenFileNameA(&record) == 0) {
            return 0;
        }
        return convert_chosen_log(path, record, options);
    }
    int status = 0;
    for (const std::string& name : logs) {
        const std::string log = logs.size() > 1 ? name : std::string{};
        if (convert_named_log(log, name.c_str(), path, record, options) != 0) {
            status = 1;
        }
    }
    return status;
}
