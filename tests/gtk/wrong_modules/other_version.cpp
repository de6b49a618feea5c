// A module built from the sources of another version: its table has another
// interface number, and nothing in it may be called.
#include "gtk_module.h"

extern "C" __attribute__((visibility("default"))) const GtkModule* albinate_gtk_module()
{
    static const GtkModule module{GTK_MODULE_INTERFACE + 1, nullptr, {}, {}};
    return &module;
}
