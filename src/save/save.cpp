#include "save.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

Outcome failed_now()
{
    return Outcome{false, last_system_error(), {}};
}

// How the copy is written: a stream as the input comes, a file in large
// blocks, since nobody sees it before it takes its name. A log that is a
// file never makes the conversion wait, so it is read ahead, and a stream
// fed from it goes out in large blocks too. Only a log that is a file is
// read past a Ctrl-Z to count what follows: a pipe may never end.
ConvertOptions writing(ConvertOptions options, std::FILE* source, bool to_stream)
{
    const bool from_file = is_file_stream(source);
    options.push_before_read = to_stream && !from_file;
    options.read_ahead = from_file;
    options.count_after_ctrl_z = from_file;
    options.log_size = file_size(source);
    return options;
}

// Converts and pushes every byte to the output, which stays open. A failure
// during the conversion ends it at once, so its reason is still the latest
// one; it is taken before any other call can replace it. Running out of
// memory on the way, even for a line longer than memory can hold, fails the
// save like any other failure.
Outcome convert(std::FILE* source, std::FILE* out, const ConvertOptions& options)
{
    ConvertReport report;
    try {
        report = convert_log(source, out, options);
    } catch (const std::bad_alloc&) {
        return Outcome{false, out_of_memory_error(), {}};
    } catch (const std::length_error&) {  // a line longer than a string can be
        return Outcome{false, out_of_memory_error(), {}};
    }
    Outcome outcome = failed_now();
    if (std::ferror(source) == 0 && std::ferror(out) == 0) {
        outcome = std::fflush(out) == 0 ? Outcome{true, 0, {}} : failed_now();
    } else if (std::ferror(out) == 0) {
        outcome.failure = UNREAD_TEXT;  // the log itself could not be read to its end
    } else if (outcome.reason == 0) {
        // Windows' C runtime fails a write that the system took only part
        // of, as Wine does at a file size limit, without any reason.
        outcome.reason = WRITE_CUT_SHORT;
    }
    outcome.report = report;
    return outcome;
}

// A file destination is written under a temporary name and takes its own
// name only when complete: a failure leaves no half-written log behind, and
// a destination that is the source itself stays intact until then.
Outcome save_as_file(std::FILE* source, const char* path, const ConvertOptions& options)
{
    TempFile temp = create_temp_beside(path);
    if (temp.stream == nullptr) {
        const Outcome outcome = failed_now();
        std::fclose(source);
        return outcome;
    }
    Outcome outcome = convert(source, temp.stream, writing(options, source, false));
    std::fclose(source);  // before the source itself may be replaced
    if (outcome.saved && !commit_temp(temp, path)) {
        outcome = failed_now();
    }
    if (!outcome.saved) {
        discard_temp(temp);
    }
    return outcome;
}

// Converts into an open stream unless it is the source itself, since
// reading and writing the same stream would eat the log.
Outcome convert_unless_same(std::FILE* source, std::FILE* out, const ConvertOptions& options)
{
    if (same_file(source, out)) {
        return Outcome{false, LOG_IS_DESTINATION, {}};
    }
    return convert(source, out, writing(options, source, true));
}

// A device or a pipe is written as it goes.
Outcome save_as_stream(std::FILE* source, const char* path, const ConvertOptions& options)
{
    std::FILE* out = open_stream_destination(path);
    Outcome outcome = out == nullptr ? failed_now() : convert_unless_same(source, out, options);
    if (out != nullptr && std::fclose(out) != 0 && outcome.saved) {
        outcome = failed_now();
    }
    std::fclose(source);
    return outcome;
}

}  // namespace

std::string describe_reason(SystemError reason)
{
    switch (reason) {
    case NOT_A_FILE:
        return "no es un archivo normal";
    case LOG_IS_DESTINATION:
        return "el destino es el propio log";
    case IS_A_FOLDER:
        return "es una carpeta";
    case NO_MATCHING_FILE:
        return "ningún archivo coincide con ese nombre";
    case WRITE_CUT_SHORT:
        return "el sistema solo aceptó una parte de la copia, sin decir por qué";
    default:
        return describe_system_error(reason);
    }
}

SystemError unopened_reason()
{
    const SystemError reason = last_system_error();
    return reason != 0 ? reason : NOT_A_FILE;
}

Outcome save_converted(std::FILE* source, const char* path, const ConvertOptions& options)
{
    if (is_stream_destination(path)) {
        return save_as_stream(source, path, options);
    }
    return save_as_file(source, path, options);
}

Outcome save_to_open_stream(std::FILE* source, std::FILE* out, const ConvertOptions& options)
{
    const Outcome outcome = convert_unless_same(source, out, options);
    std::fclose(source);
    return outcome;
}
