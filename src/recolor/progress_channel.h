// How far the conversion has got, as the conversion tells it. The platform
// layer implements this and may show it or ignore it; tests put a recorder in
// its place.
#pragma once

#include <cstdint>

// Called after each chunk of the source is read, with the number of bytes
// read from the source so far. Calls come in order, at most one per chunk;
// the last one counts every byte the conversion read.
void progress_update(std::uint64_t bytes_read);
