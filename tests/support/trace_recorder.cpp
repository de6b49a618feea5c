/*
 * Implements the trace channel functions over file-scope state that tests set through reset,
 * want_after and fail_next_trace and read back through strings, releases and finishes.
 */
#include "trace_recorder.h"

#include "recolor/recolor.h"
#include "recolor/trace_channel.h"

#include <cstring>
#include <new>
#include <utility>

namespace {
bool is_wanted = true;
int unwanted_calls = 0;  // calls still answered false before is_wanted holds
std::vector<std::string> recorded;
int release_count = 0;
int finish_count = 0;
std::function<void()> before_failure;  // set while the next trace_send() is to fail
}  // namespace

namespace trace_recorder {

void reset(bool wanted)
{
    is_wanted = wanted;
    unwanted_calls = 0;
    recorded.clear();
    release_count = 0;
    finish_count = 0;
    before_failure = nullptr;
}

void fail_next_trace(std::function<void()> before) { before_failure = std::move(before); }

void want_after(int calls)
{
    reset(true);
    unwanted_calls = calls;
}

const std::vector<std::string>& strings() { return recorded; }
int releases() { return release_count; }
int finishes() { return finish_count; }

}  // namespace trace_recorder

bool trace_wanted()
{
    // After want_after(2), the first two calls answer false and the third answers is_wanted, which
    // want_after set to true.
    if (unwanted_calls > 0) {
        --unwanted_calls;
        return false;
    }
    return is_wanted;
}

void trace_send(std::string_view head, std::string_view tail)
{
    if (before_failure) {
        // Cleared before before() runs, so a before() that arms another failure keeps it armed for
        // the next call.
        const std::function<void()> before = std::move(before_failure);
        before_failure = nullptr;
        before();
        throw std::bad_alloc();
    }
    std::string text{head};
    text += tail;
    recorded.push_back(text);
}

void trace_release() { ++release_count; }

void trace_finish() { ++finish_count; }

// Lands in the same list as trace_send strings, so tests see both kinds in the order they came.
void debug_trace(const char* text) { recorded.emplace_back(text, std::strlen(text)); }
