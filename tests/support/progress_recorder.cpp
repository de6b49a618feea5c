/*
 * Records each progress_update value in a file-scope vector, which reset() clears and reports()
 * exposes to tests.
 */
#include "progress_recorder.h"

#include "recolor/progress_channel.h"

namespace {
std::vector<std::uint64_t> recorded;
}  // namespace

namespace progress_recorder {

void reset() { recorded.clear(); }
const std::vector<std::uint64_t>& reports() { return recorded; }

}  // namespace progress_recorder

void progress_update(std::uint64_t bytes_read) { recorded.push_back(bytes_read); }
