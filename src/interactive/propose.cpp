#include "interactive.h"

#include <cstring>

void propose_destination_name(char (&path)[PATH_CAPACITY])
{
    const std::size_t stem = std::strcspn(path, ".");
    const std::size_t suffix = sizeof DEST_SUFFIX;  // the NUL included
    if (stem + suffix > PATH_CAPACITY) {
        std::memset(path, 0, PATH_CAPACITY);
        return;
    }
    std::memcpy(path + stem, DEST_SUFFIX, suffix);
}

std::string batch_copy_name(const std::string& log_name)
{
    const std::size_t dot = log_name.find('.', 1);  // a leading dot hides the file, and stays
    return log_name.substr(0, dot) + DEST_SUFFIX;
}
