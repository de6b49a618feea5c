// The trace on Windows: OutputDebugStringA, one call per trace string.
//
// The strings reach a debugger attached to the program, or a debug-output
// listener such as DebugView. With neither there (the usual case) they would
// go nowhere, so the conversion is told not to build them: a line with many
// resets then costs its length once instead of once per reset.
//
// The user may send the trace elsewhere (trace_to): to a file, to standard
// error, or nowhere, and then it is not built either.
#include "platform/platform.h"
#include "recolor/recolor.h"
#include "recolor/trace_channel.h"

#include "winapi.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class Listener { unknown, present, absent };

// A listener announces itself with this event, in the session's namespace or
// in the global one; looking once per log spares a kernel call per line.
Listener listener = Listener::unknown;
std::string joined;  // reused, so that its memory grows once
// Where trace_to sent the trace: a stream, or nowhere when `chosen` and null.
bool chosen = false;
std::FILE* sink = nullptr;
DWORD failure = 0;  // why writing to the sink failed, 0 while it works

// Keeps the reason of the sink's first failed write; the caller's own
// failure keeps its reason.
void write_to_sink(std::string_view piece)
{
    const DWORD caller_error = GetLastError();
    SetLastError(0);
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), sink) != piece.size() &&
        failure == 0) {
        failure = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    }
    SetLastError(caller_error);
}

bool event_exists(const char* name)
{
    const HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (event == nullptr) {
        return false;
    }
    CloseHandle(event);
    return true;
}

bool listener_present()
{
    return event_exists("DBWIN_BUFFER_READY") || event_exists("Global\\DBWIN_BUFFER_READY");
}

}  // namespace

bool trace_wanted()
{
    if (chosen) {
        return sink != nullptr;
    }
    if (IsDebuggerPresent() != 0) {
        return true;  // no kernel call: the flag sits in the process's own memory
    }
    if (listener == Listener::unknown) {
        const DWORD caller_error = GetLastError();  // a failed read keeps its reason
        listener = listener_present() ? Listener::present : Listener::absent;
        SetLastError(caller_error);
    }
    return listener == Listener::present;
}

void trace_send(std::string_view head, std::string_view tail)
{
    if (chosen) {
        if (sink != nullptr) {
            write_to_sink(head);
            write_to_sink(tail);
        }
        return;
    }
    joined.assign(head).append(tail);
    const DWORD caller_error = GetLastError();  // the caller's failure keeps its reason
    OutputDebugStringA(joined.c_str());
    SetLastError(caller_error);
}

// Nothing is held back: every string has gone out when trace_send returns.
void trace_release() {}

void trace_finish()
{
    if (sink != nullptr) {
        const DWORD caller_error = GetLastError();
        SetLastError(0);
        if (std::fflush(sink) != 0 && failure == 0) {
            failure = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        }
        SetLastError(caller_error);
    }
    listener = Listener::unknown;  // a listener may come or go before the next log
}

void debug_trace(const char* text)
{
    if (chosen) {
        trace_send(text, {});
        return;
    }
    const DWORD caller_error = GetLastError();
    OutputDebugStringA(text);
    SetLastError(caller_error);
}

bool trace_to(const char* destination)
{
    chosen = true;
    sink = nullptr;
    if (destination == nullptr) {
        return true;
    }
    if (std::strcmp(destination, "-") == 0) {
        _setmode(_fileno(stderr), _O_BINARY);
        sink = stderr;
        return true;
    }
    sink = std::fopen(destination, "wb");  // open until the program ends
    return sink != nullptr;
}

SystemError trace_failure()
{
    return failure;
}
