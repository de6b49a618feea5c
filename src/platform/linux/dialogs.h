// The Linux dialogs come in more than one kind: questions in the terminal,
// and (where a desktop is reachable) windows. Each kind is a backend in a
// file of its own; dialogs.cpp picks one at run time and hands the Windows
// calls to it.
#pragma once

#include "winapi.h"

struct DialogBackend {
    BOOL (*open_file)(OPENFILENAMEA* record);
    BOOL (*save_file)(OPENFILENAMEA* record);
    int (*message_box)(LPCSTR text, LPCSTR caption, UINT type);
};

// Questions and answers on standard output and standard input.
const DialogBackend& terminal_dialogs();
// GTK 3 windows; usable once start_gtk() has succeeded.
const DialogBackend& gtk_dialogs();
