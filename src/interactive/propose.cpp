#include "interactive.h"

#include <cstring>

std::string proposed_name(const std::string& source)
{
    return source.substr(0, source.find('.')) + DEST_SUFFIX;
}

void propose_destination_name(char (&path)[PATH_CAPACITY])
{
    const std::string proposal = proposed_name(path);
    std::memset(path, 0, PATH_CAPACITY);
    if (proposal.size() < PATH_CAPACITY) {
        proposal.copy(path, proposal.size());
    }
}

std::string batch_copy_name(const std::string& log_name)
{
    const std::size_t dot = log_name.find('.', 1);  // a leading dot hides the file, and stays
    return log_name.substr(0, dot) + DEST_SUFFIX;
}
