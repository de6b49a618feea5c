// The program's entry point on every system: it reads the command line
// (__argc, __argv, which the C runtime keeps on Windows and the Linux main
// fills in) and runs the dialog flow over the logs named, or, when an option
// asks for it, converts without any dialog. Explorer starts the program with
// the files dropped on it, sent to it or opened with it: every one a log.
#include "interactive/interactive.h"
#include "command_line/options.h"
#include "command_line/shown_names.h"
#include "command_line/unattended.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
// Neither cmd nor PowerShell expands "*.log"; the C runtime does it for the
// program, as a shell would. A name Explorer passes never holds * or ?.
extern "C" {
int _dowildcard = -1;
}
#endif

namespace {

// Prints the answer to --help or --version. A text that did not reach its
// reader is a failure, as a full disk or a closed standard output would
// make it; a reader that stopped early ends the run quietly, as with cat.
int print(const std::string& text)
{
    if (write_text(stdout, text)) {
        return 0;
    }
    const SystemError error = last_system_error();
    if (is_reader_gone(error)) {
        return end_for_gone_reader();
    }
    const std::string reason = describe_system_error(error);
    write_text(stderr, "albinate: no se pudo escribir: " + reason + "\n");
    return 1;
}

int usage_error(const std::string& error)
{
    write_text(stderr, "albinate: " + error + "; prueba 'albinate --help' para más información\n");
    return USAGE_STATUS;
}

// In the modes for scripts standard error carries the failures, so the
// trace goes there, or anywhere, only when --trace says so. In the dialog
// modes it keeps its own channel unless --trace names another.
bool choose_trace(const Options& options)
{
    if (options.trace_given) {
        return trace_to(options.trace.c_str());
    }
    return options.mode == Mode::dialogs || trace_to(nullptr);
}

void say_trace_failure(const Options& options, const char* what, SystemError error)
{
    const std::string reason = describe_system_error(error);
    write_text(stderr, "albinate: " + shown_name(options.trace) + ": " + what + ": " + reason + "\n");
}

// The trace is checked before anything is opened for writing, since opening
// it empties it; one that failed along the way is told at the end, after
// every copy has been made.
int run(const Options& options)
{
    const std::string clash = trace_clash(options);
    if (!clash.empty()) {
        return usage_error(clash);
    }
    if (!choose_trace(options)) {
        say_trace_failure(options, "no se pudo abrir la traza", last_system_error());
        return 1;
    }
    const int status = options.mode == Mode::dialogs ? run_dialog_flow(options.logs, options.convert)
                                                     : run_unattended(options);
    const SystemError trace_error = trace_failure();
    if (trace_error != 0) {
        say_trace_failure(options, "no se pudo escribir la traza", trace_error);
        return 1;
    }
    return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const ParsedOptions parsed = parse_options(__argc, __argv);
    const Options& options = parsed.options;
    const bool speaks = !parsed.error.empty() || options.help || options.version ||
                        options.mode != Mode::dialogs || options.trace == STANDARD_STREAM;
    if (speaks) {
        use_caller_console();
    }
    if (!parsed.error.empty()) {
        return usage_error(parsed.error);
    }
    if (options.help) {
        return print(HELP_TEXT);
    }
    if (options.version) {
        return print(std::string{"albinate "} + ALBINATE_VERSION + "\n");
    }
    return run(options);
}
