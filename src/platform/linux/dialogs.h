// The Linux dialogs come in more than one kind: questions in the terminal,
// and (where a desktop is reachable) windows. Each kind is a backend of its
// own, in a folder of its own (terminal/, and gtk/, built as a module);
// dialogs.cpp picks one at run time and hands the Windows calls to it.
#pragma once

#include "platform/progress_display.h"
#include "winapi.h"

#include <string>

// Why the file dialog of `record` refuses `path` as its answer, in words
// for the user; null when it takes it. An empty path (a choice that is no
// local file) is refused. The checks are the same for every backend: they
// are made in dialogs.cpp, and handed to the backend with each dialog.
using Refusal = const char* (*)(const OPENFILENAMEA& record, const char* path);

// A backend only asks and shows. Each file dialog is shown until the user
// cancels (false) or gives an answer that `refusal` takes (true, with its
// full path in `path`); a refused answer is shown its reason and the
// question asked again. Whether the answer fits the record's buffer is for
// the caller to check.
struct DialogBackend {
    bool (*open_file)(const OPENFILENAMEA& record, Refusal refusal, std::string& path);
    bool (*save_file)(const OPENFILENAMEA& record, Refusal refusal, std::string& path);
    // Shows why an answer was refused, in the dialog's place.
    void (*show_refusal)(const OPENFILENAMEA& record, const char* reason);
    // Tells, where the backend tells it, why a dialog failed after its
    // answer was taken (the path does not fit the buffer).
    void (*show_failure)(const OPENFILENAMEA& record, const char* reason);
    int (*message_box)(LPCSTR text, LPCSTR caption, UINT type);
};

// Each dialog kind shows progress its own way. show() puts the display up
// on its first call and brings it up to date on later ones; hide() takes it
// away and is called only after show().
struct ProgressDisplay {
    void (*show)(const ProgressState& state);
    void (*hide)();
};

// The display that goes with the dialogs picked for this run.
const ProgressDisplay& progress_display();
