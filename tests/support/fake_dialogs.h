// A scripted stand-in for the Windows dialogs and message box: it answers
// from a script and keeps what each dialog was shown.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>
#include <vector>

namespace fake_dialogs {

// What a file dialog received, copied when it was called.
struct DialogCall {
    std::string kind;  // "open" or "save"
    std::vector<unsigned char> record;  // the record's first OPENFILENAME_SIZE_VERSION_400A bytes
    OPENFILENAMEA fields{};
    std::string buffer;  // all nMaxFile characters of the file-name buffer
    std::string filter;  // the filter list up to and including its final double NUL
};

struct MessageCall {
    std::string text;
    std::string caption;
    UINT type;
    std::vector<std::string> open_files;  // what the process held open at that moment
    bool progress_up;  // whether the progress display was still up
};

// Answers for the file dialogs, in order: a path, or nothing for Cancel.
// Message boxes with yes and no answer yes unless answer_no_to_questions()
// asks otherwise; the save dialog does not name the log being converted, as
// on Windows, unless save_dialog_names_the_log(true). Both reset here.
void script(std::vector<std::optional<std::string>> answers);
// The next `count` questions with yes and no are answered no.
void answer_no_to_questions(int count);
void save_dialog_names_the_log(bool names);

const std::vector<DialogCall>& dialogs();
const std::vector<MessageCall>& messages();
int common_controls_calls();
// The source path of each conversion the progress display was begun for.
const std::vector<std::string>& progress_sources();
// True while the progress display is begun and not ended.
bool progress_up();

}  // namespace fake_dialogs
