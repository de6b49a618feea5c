#include "unattended.h"

#include "interactive.h"
#include "save.h"

#include "platform/platform.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

// One line on standard error, sent at once so that it keeps its place among
// the lines of other programs.
void say(const std::string& text)
{
    const std::string line = "albinate: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The same sentences and system reasons as the message boxes, on one line.
int report_failure(const std::string& log, const char* sentence, SystemError reason)
{
    const std::string words = describe_system_error(reason);
    say(log + ": " + sentence + (words.empty() ? "" : ": " + words));
    return 1;
}

void report_success(const std::string& log, const std::string& destination,
                    const ConvertReport& report, bool verbose)
{
    const std::string notice = ctrl_z_notice(report);
    if (!notice.empty()) {
        say(log + ": " + notice);
    }
    if (verbose) {
        say(log + " -> " + destination + ": " + std::to_string(report.bytes_read) + " bytes leídos, " +
            std::to_string(report.lines) + " líneas, " + std::to_string(report.whites_added) +
            " resets seguidos de blanco");
    }
}

int finish(const std::string& log, const std::string& destination, const Outcome& outcome,
           bool verbose)
{
    if (!outcome.saved) {
        return report_failure(log, FAILED_TEXT, outcome.reason);
    }
    report_success(log, destination, outcome.report, verbose);
    return 0;
}

// A log named on the command line is opened as the dialog flow opens it.
std::FILE* open_named_log(const std::string& name, char (&path)[PATH_CAPACITY])
{
    return resolve_named_log(name.c_str(), path) ? open_source(path) : nullptr;
}

int convert_to_output(const Options& options)
{
    const std::string& log = options.logs.front();
    char path[PATH_CAPACITY];
    ConvertOptions convert = options.convert;
    std::FILE* source = nullptr;
    if (options.log_is_input) {
        source = open_standard_input();
        convert.read_some = read_available;  // each line of a pipe as it comes
    } else {
        source = open_named_log(log, path);
    }
    if (source == nullptr) {
        return report_failure(log, UNOPENED_TEXT, last_system_error());
    }
    if (options.output == STANDARD_STREAM) {
        return finish(log, options.output, save_to_open_stream(source, open_standard_output(), convert),
                      options.verbose);
    }
    return finish(log, options.output, save_converted(source, options.output.c_str(), convert),
                  options.verbose);
}

// Where a batch copy goes: the proposal, or its file name in the --to folder.
// Empty when the proposal does not fit the path buffer.
std::string batch_destination(char (&path)[PATH_CAPACITY], const Options& options)
{
    propose_destination_name(path);
    if (path[0] == '\0') {
        return {};
    }
    return options.folder.empty() ? std::string{path} : path_in_folder(options.folder, path);
}

// The copies the logs of one batch run have written, told apart as the
// system tells files apart, so that no spelling of a name (case on Windows,
// links, "." and "..") hides one. The proposal cuts the path at its first
// dot, so two logs may share one (both logs of a folder "x.y", "a.log" and
// "a.txt", two "a.log" with --to): the later log must not replace the
// earlier one's copy.
using Written = std::set<std::string>;

int convert_in_batch(const std::string& log, const Options& options, Written& written)
{
    char path[PATH_CAPACITY];
    std::FILE* source = open_named_log(log, path);
    if (source == nullptr) {
        return report_failure(log, UNOPENED_TEXT, last_system_error());
    }
    const std::string destination = batch_destination(path, options);
    if (destination.empty()) {
        std::fclose(source);
        return report_failure(log, FAILED_TEXT, name_too_long_error());
    }
    const std::string key = file_key(destination.c_str());
    if (!key.empty() && written.count(key) != 0) {
        std::fclose(source);
        say(log + ": su copia «" + destination +
            "» ya la ha escrito otro log de esta orden; no se reemplaza");
        return 1;
    }
    if (options.no_clobber && path_exists(destination.c_str())) {
        std::fclose(source);
        say(log + ": ya existe «" + destination + "»; no se reemplaza");
        return 0;
    }
    const Outcome outcome = save_converted(source, destination.c_str(), options.convert);
    if (outcome.saved) {
        written.insert(file_key(destination.c_str()));  // the copy is there now
    }
    return finish(log, destination, outcome, options.verbose);
}

// Logs are converted one after another; a failed one, or one whose copy
// would replace an earlier one's, does not stop the others. A --to folder
// that is not there fails the run before any log.
int convert_all_in_batch(const Options& options)
{
    if (!options.folder.empty() && !is_folder(options.folder.c_str())) {
        return report_failure(options.folder, FAILED_TEXT, last_system_error());
    }
    int status = 0;
    Written written;
    for (const std::string& log : options.logs) {
        if (convert_in_batch(log, options, written) != 0) {
            status = 1;
        }
    }
    return status;
}

}  // namespace

int run_unattended(const Options& options)
{
    if (options.mode == Mode::batch) {
        return convert_all_in_batch(options);
    }
    return convert_to_output(options);
}
