// Writing a converted log to its destination, shared by the dialog flow and
// the modes for scripts: a file is written under a temporary name and takes
// its own only when complete; a device, a pipe or standard output is written
// as it goes, and never when it is the log itself.
#pragma once

#include "texts.h"

#include "platform/platform.h"
#include "recolor/recolor.h"

#include <cstdio>
#include <string>

// The sentences that say a log failed, followed by the system's reason.
inline constexpr char FAILED_TEXT[] = "No se pudo guardar el log convertido";
inline constexpr char UNOPENED_TEXT[] = "No se pudo abrir el log";
inline constexpr char UNREAD_TEXT[] = "No se pudo leer el log";

// The words for a failure's reason: ours, or the system's own; empty for 0.
std::string describe_reason(SystemError reason);

// Why the latest attempt to take a log failed: the system's reason, or
// NOT_A_FILE when the system gave none, as for a device.
SystemError unopened_reason();

// How a save ended: saved, or failed for the system's reason (0 when the
// system gave none), taken from the first failure that stopped it; what the
// conversion did; and the sentence that says what failed, the reading of
// the log or the saving of its copy.
struct Outcome {
    bool saved;
    SystemError reason;
    ConvertReport report;
    const char* failure = FAILED_TEXT;
};

// Converts the log open as `source` into the destination named `path`, a
// file or a stream. The source is closed on return.
Outcome save_converted(std::FILE* source, const char* path, const ConvertOptions& options);

// Converts the log open as `source` into `out`, an open stream such as
// standard output, which stays open and is flushed. Refused, with the
// reason LOG_IS_DESTINATION, when `out` is the log itself. The source is closed on return.
Outcome save_to_open_stream(std::FILE* source, std::FILE* out, const ConvertOptions& options);
