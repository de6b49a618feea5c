// The Linux dialogs come in more than one kind: questions in the terminal,
// and (where a desktop is reachable) windows. Each kind is a backend of its
// own, in a folder of its own (terminal/, and gtk/, built as a module);
// dialogs.cpp picks one at run time and hands the Windows calls to it.
#pragma once

#include "platform/progress_display.h"
#include "winapi.h"

struct DialogBackend {
    BOOL (*open_file)(OPENFILENAMEA* record);
    BOOL (*save_file)(OPENFILENAMEA* record);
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
