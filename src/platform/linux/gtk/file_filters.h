// The Windows filter list of a dialog record, as GTK file filters.
#pragma once

#include "winapi.h"

#include <gtk/gtk.h>

// One GTK filter for a Windows pair: named by the description, matching the
// patterns of the ';'-separated list (empty ones dropped) in any letter
// case, as Windows matches them.
GtkFileFilter* make_filter(const char* description, const char* patterns);

// Adds the record's filter list (pairs of NUL-terminated strings, ended by
// an empty string) to the chooser and selects the pair numbered
// nFilterIndex, counted from 1; 0 or a number past the end selects the
// first.
void add_filters(GtkFileChooser* chooser, const OPENFILENAMEA& record);
