// The hidden named temporary file that file systems without unnamed files
// get instead, reachable on its own so that it can be tried anywhere.
#pragma once

#include "platform/platform.h"

// As create_temp_beside, but always a hidden file with a name of its own in
// the destination's folder. SIGINT, SIGTERM and SIGHUP remove it before they
// end the program, unless the program ignores them.
TempFile create_named_temp_beside(const char* path);
