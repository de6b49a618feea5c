// Stands in for the platform's progress display and keeps every report.
#pragma once

#include <cstdint>
#include <vector>

namespace progress_recorder {

void reset();
// Each report's bytes read so far, in the order they came.
const std::vector<std::uint64_t>& reports();

}  // namespace progress_recorder
