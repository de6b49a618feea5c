// What the terminal backend is made of: questions and answers on standard
// output and standard input (dialogs.cpp), and a progress line (progress.cpp).
// dialogs.cpp one folder up picks it when no desktop is at hand.
#pragma once

#include "dialogs.h"

// Questions and answers on standard output and standard input.
const DialogBackend& terminal_dialogs();

// One line on standard output, rewritten in place.
const ProgressDisplay& terminal_progress();
