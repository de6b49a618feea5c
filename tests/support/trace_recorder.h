// Stands in for the platform's trace channel and keeps every trace string.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trace_recorder {

// Clears what was recorded; `wanted` is what trace_wanted() answers.
void reset(bool wanted = true);
// As reset(false), but trace_wanted() answers true from its call after the
// `calls`-th on: a debugger that comes while a log is converted.
void want_after(int calls);
// The next trace_send() calls `before`, then throws std::bad_alloc, as when
// memory runs out for a trace string. reset() clears it.
void fail_next_trace(std::function<void()> before);
const std::vector<std::string>& strings();
// How often the conversion let go of its pieces, and ended a log.
int releases();
int finishes();

}  // namespace trace_recorder
