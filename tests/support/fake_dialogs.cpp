/*
 * Defines the Windows file dialogs, MessageBoxA, InitCommonControls and the progress hooks over
 * one set of file-level state, so the code under test talks to a script instead of a screen.
 * script() fills the queue of answers and clears every record and counter, so it comes before each
 * scenario. Each file dialog call copies what it was given and takes the next answer. Each message
 * box records its text, the files open and whether progress is up, then answers yes or no from a
 * count. The accessors hand the records back for the test to check.
 */
#include "fake_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>

namespace fake_dialogs {

namespace {

// The front is the next dialog's answer; an empty optional stands for Cancel.
std::deque<std::optional<std::string>> answers;
std::vector<DialogCall> dialog_calls;
std::vector<MessageCall> message_calls;
int init_calls = 0;
std::vector<std::string> progress_paths;
bool progress_running = false;
// Yes-no questions still to be answered no; MessageBoxA counts it down.
int noes_left = 0;
bool dialog_names_the_log = false;

// Copies a filter list up to and including its closing pair of NULs, which the list must have. For
// "A\0B\0\0" the scan stops at index 3, where both bytes are NUL, and the copy takes 5 bytes.
std::string filter_bytes(const char* filter)
{
    if (filter == nullptr) {
        return {};
    }
    const char* end = filter;
    while (end[0] != '\0' || end[1] != '\0') {
        ++end;
    }
    return std::string(filter, end + 2);
}

// Lists the regular files the process holds open by following each link in /proc/self/fd; links
// that cannot be read or that lead elsewhere are skipped.
std::vector<std::string> open_files()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && std::filesystem::is_regular_file(target, error)) {
            files.push_back(target.string());
        }
    }
    return files;
}

// The record is copied as raw bytes, as fields, and with its whole nMaxFile buffer before the
// answer is written, so the test sees what the caller set up. An empty queue cancels without
// consuming anything; an empty answer is consumed and cancels.
BOOL answer(const char* kind, OPENFILENAMEA* record)
{
    DialogCall call;
    call.kind = kind;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    call.record.assign(bytes, bytes + OPENFILENAME_SIZE_VERSION_400A);
    std::memcpy(&call.fields, record, OPENFILENAME_SIZE_VERSION_400A);
    call.buffer.assign(record->lpstrFile, record->nMaxFile);
    call.filter = filter_bytes(record->lpstrFilter);
    dialog_calls.push_back(call);

    if (answers.empty() || !answers.front().has_value()) {
        if (!answers.empty()) {
            answers.pop_front();
        }
        return 0;
    }
    const std::string path = *answers.front();
    answers.pop_front();
    // A path that does not fit with its NUL fails the test and cancels, and the answer is already
    // consumed.
    if (path.size() + 1 > record->nMaxFile) {
        ADD_FAILURE() << "the script answers with a path longer than the buffer";
        return 0;
    }
    std::memcpy(record->lpstrFile, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace

void script(std::vector<std::optional<std::string>> next)
{
    answers.assign(next.begin(), next.end());
    dialog_calls.clear();
    message_calls.clear();
    init_calls = 0;
    progress_paths.clear();
    progress_running = false;
    noes_left = 0;
    dialog_names_the_log = false;
}

void answer_no_to_questions(int count) { noes_left = count; }
void save_dialog_names_the_log(bool names) { dialog_names_the_log = names; }

const std::vector<DialogCall>& dialogs() { return dialog_calls; }
const std::vector<MessageCall>& messages() { return message_calls; }
int common_controls_calls() { return init_calls; }
const std::vector<std::string>& progress_sources() { return progress_paths; }
bool progress_up() { return progress_running; }

}  // namespace fake_dialogs

// These are defined under the Windows names, so calls from the code under test reach the script.
BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA* record)
{
    return fake_dialogs::answer("open", record);
}

BOOL WINAPI GetSaveFileNameA(OPENFILENAMEA* record)
{
    return fake_dialogs::answer("save", record);
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    fake_dialogs::message_calls.push_back(
        {text, caption, type, fake_dialogs::open_files(), fake_dialogs::progress_running});
    // The low four bits of type pick the buttons; anything but yes and no is answered OK.
    if ((type & 0xFU) != MB_YESNO) {
        return IDOK;
    }
    if (fake_dialogs::noes_left > 0) {
        --fake_dialogs::noes_left;
        return IDNO;
    }
    return IDYES;
}

bool save_dialog_names_the_log()
{
    return fake_dialogs::dialog_names_the_log;
}

void WINAPI InitCommonControls()
{
    ++fake_dialogs::init_calls;
}

// The FILE* is ignored; only the source path and the fact that progress is up are kept, for
// MessageBoxA to record.
void progress_begin(std::FILE*, const char* source_path)
{
    fake_dialogs::progress_paths.emplace_back(source_path);
    fake_dialogs::progress_running = true;
}

void progress_end()
{
    fake_dialogs::progress_running = false;
}
