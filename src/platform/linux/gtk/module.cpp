// The one entry point of the GTK module: the table the program finds with
// dlsym once it has picked the GTK dialogs. Everything else in the module is
// hidden from the program.
#include "gtk_module.h"
#include "session.h"
#include "backend.h"

extern "C" __attribute__((visibility("default"))) const GtkModule* albinate_gtk_module()
{
    static const GtkModule module{GTK_MODULE_INTERFACE, start_gtk, gtk_dialogs(), gtk_progress()};
    return &module;
}
