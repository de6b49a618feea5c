/*
 * Cuts a log's path at its first dot, appends DEST_SUFFIX, and writes that proposal back into the
 * dialogs' path buffer.
 */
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
    // Strictly smaller leaves room for the terminating NUL that the memset already placed.
    if (proposal.size() < PATH_CAPACITY) {
        proposal.copy(path, proposal.size());
    }
}
