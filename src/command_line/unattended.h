// The modes for scripts: no dialog, no message box, no progress display.
// Failures go to standard error, one line each.
#pragma once

#include "options.h"

// Converts the log named by -o (or standard input) into its destination, or,
// in batch mode, each log into its proposal. Returns the exit status: 1 when
// a log could not be opened or its copy not saved, 0 otherwise.
int run_unattended(const Options& options);

// Why the trace may not go where --trace says: the file is one of the logs
// or a copy's destination, however named, and writing the trace would empty
// it. Empty when it may. Asked before any file is opened for writing.
std::string trace_clash(const Options& options);
