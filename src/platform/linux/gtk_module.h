// The GTK dialogs, their progress window and GTK itself live in a module of
// their own (albinate-gtk.so), opened with dlopen only once a run has picked
// the GTK dialogs. A run that uses the terminal, or ends at --help, maps no
// GTK library and pays nothing for starting it.
//
// The module and the program meet at one C function, which hands over a
// table of what the module offers.
#pragma once

#include "dialogs.h"

#include <string>

// Raised whenever the table below changes, so that a module built from other
// sources is refused instead of being called wrongly.
constexpr int GTK_MODULE_INTERFACE = 2;

struct GtkModule {
    int interface;  // GTK_MODULE_INTERFACE of the sources the module was built from
    // Starts GTK on the display named by the environment; false when none
    // could be opened. Later calls give the first call's answer.
    bool (*start)();
    DialogBackend dialogs;      // usable once start() has said true
    ProgressDisplay progress;   // the same
};

// The file name of the module, and the name of its one entry point.
constexpr char GTK_MODULE_FILE[] = "albinate-gtk.so";
constexpr char GTK_MODULE_ENTRY[] = "albinate_gtk_module";

// The entry point, defined in the module (gtk/module.cpp) and found by the
// program with dlsym.
extern "C" const GtkModule* albinate_gtk_module();
using GtkModuleEntry = decltype(&albinate_gtk_module);

// Opens the module beside the program (a build tree) or in ../lib/albinate
// from it (an installed tree). Null when it is missing or cannot be loaded;
// `problem` then says what is missing, in words for the user.
const GtkModule* load_gtk_module(std::string& problem);
