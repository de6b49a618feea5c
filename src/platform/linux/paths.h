// How the Linux file layer resolves the names it writes to.
#pragma once

#include <string>

// The file a destination name stands for: links are followed, even one
// that points to nothing yet, so that a replacement lands where writing to
// the name would have. A name that does not exist yet stands for itself.
std::string written_path(const char* path);
