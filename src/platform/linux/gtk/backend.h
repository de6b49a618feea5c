// What the GTK module is made of: the dialogs and the progress window, each
// usable once GTK has been started (session.h). module.cpp hands them to the
// program.
#pragma once

#include "dialogs.h"

// GTK 3 windows for the Windows file dialogs and message box.
const DialogBackend& gtk_dialogs();

// A GTK window with a progress bar, for the GTK dialogs.
const ProgressDisplay& gtk_progress();
