// A module whose entry point hands over no table at all.
#include "gtk_module.h"

extern "C" __attribute__((visibility("default"))) const GtkModule* albinate_gtk_module()
{
    return nullptr;
}
