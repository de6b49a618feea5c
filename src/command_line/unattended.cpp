#include "unattended.h"

#include "shown_names.h"

#include "save/save.h"

#include "platform/platform.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// One line on standard error, sent at once so that it keeps its place among
// the lines of other programs.
void say(const std::string& text)
{
    write_text(stderr, "albinate: " + text + "\n");
}

// The same sentences and reasons as the message boxes, on one line.
int report_failure(const std::string& log, const char* sentence, SystemError reason)
{
    const std::string words = describe_reason(reason);
    say(shown_name(log) + ": " + sentence + (words.empty() ? "" : ": " + words));
    return 1;
}

// With --collapse: how many lines were replaced by what a terminal shows of
// them, the bytes that saved, and the redrawn lines too wide to hold.
std::string collapse_counts(const ConvertReport& report)
{
    if (!report.collapse) {
        return "";
    }
    std::string words = ", " + counted(report.collapsed_lines, "línea plegada", "líneas plegadas") +
                        " (" + std::to_string(report.collapse_saved) + " bytes ahorrados)";
    if (report.too_wide_to_collapse > 0) {
        words += ", " + counted(report.too_wide_to_collapse, "línea demasiado ancha para plegar",
                                "líneas demasiado anchas para plegar");
    }
    return words;
}

void report_success(const std::string& log, const std::string& destination,
                    const ConvertReport& report, bool verbose)
{
    const std::string notice = ctrl_z_notice(report);
    if (!notice.empty()) {
        say(shown_name(log) + ": " + notice);
    }
    if (verbose) {
        say(shown_name(log) + " -> " + shown_name(destination) + ": " +
            counted(report.bytes_read, "byte leído", "bytes leídos") + ", " +
            counted(report.lines, "línea", "líneas") + ", " +
            counted(report.whites_added, "reset seguido de blanco", "resets seguidos de blanco") +
            collapse_counts(report));
    }
}

// A copy whose reader has gone ends the run as it would end cat: quietly.
int finish(const std::string& log, const std::string& destination, const Outcome& outcome,
           bool verbose)
{
    if (!outcome.saved && is_reader_gone(outcome.reason)) {
        return end_for_gone_reader();
    }
    if (!outcome.saved) {
        return report_failure(log, outcome.failure, outcome.reason);
    }
    report_success(log, destination, outcome.report, verbose);
    return 0;
}

// A log named on the command line is opened by the name given, which may be
// as long as the system takes: the dialogs' path buffer plays no part here.
// A pipe will do too: it is then read as standard input is, each line as it
// comes.
std::FILE* open_named_log(const std::string& name, ConvertOptions& convert)
{
    if (is_pipe(name.c_str())) {
        convert.read_some = read_available;
        return open_source(name.c_str());
    }
    return is_regular_file(name.c_str()) ? open_source(name.c_str()) : nullptr;
}

int convert_to_output(const Options& options)
{
    const std::string& log = options.logs.front();
    ConvertOptions convert = options.convert;
    std::FILE* source = nullptr;
    if (options.log_is_input) {
        source = open_standard_input();
        convert.read_some = read_available;  // each line of a pipe as it comes
    } else {
        source = open_named_log(log, convert);
    }
    if (source == nullptr) {
        return report_failure(log, UNOPENED_TEXT, unopened_reason());
    }
    if (options.output == STANDARD_STREAM) {
        return finish(log, options.output, save_to_open_stream(source, open_standard_output(), convert),
                      options.verbose);
    }
    return finish(log, options.output, save_converted(source, options.output.c_str(), convert),
                  options.verbose);
}

// Where a batch copy goes: beside the log, or in the --to folder, named
// after the log's file name. The path starts as the log's name or the
// folder's was typed, so that it is reached from the current folder as the
// user reaches the log, and -v and the messages show it that way. Empty,
// with the system's error set, when the log has no full path.
std::string batch_destination(const std::string& log, const Options& options)
{
    const std::string path = full_path_of(log.c_str());
    if (path.empty()) {
        return {};
    }
    const std::string copy = batch_copy_name(file_name_of(path));
    if (!options.folder.empty()) {
        return path_in_folder(options.folder, copy);
    }
    return file_name_of(log) == log ? copy : path_in_folder(folder_of(log), copy);
}

// The copies the logs of one batch run have written, told apart as the
// system tells files apart, so that no spelling of a name (case on Windows,
// links, "." and "..") hides one. Two logs may share a copy (a.log and
// a.txt, two a.log with --to): the later log must not replace the earlier
// one's copy.
using Written = std::set<std::string>;

int convert_in_batch(const std::string& log, const Options& options, Written& written)
{
    ConvertOptions convert = options.convert;
    std::FILE* source = open_named_log(log, convert);
    if (source == nullptr) {
        return report_failure(log, UNOPENED_TEXT, unopened_reason());
    }
    const std::string destination = batch_destination(log, options);
    if (destination.empty()) {
        const SystemError reason = last_system_error();
        std::fclose(source);
        return report_failure(log, FAILED_TEXT, reason);
    }
    const std::string key = file_key(destination.c_str());
    if (!key.empty() && written.count(key) != 0) {
        std::fclose(source);
        say(shown_name(log) + ": su copia «" + shown_name(destination) +
            "» ya la ha escrito otro log de esta orden; no se reemplaza");
        return 1;
    }
    if (options.no_clobber && path_exists(destination.c_str())) {
        std::fclose(source);
        say(shown_name(log) + ": ya existe «" + shown_name(destination) + "»; no se reemplaza");
        return 0;
    }
    const Outcome outcome = save_converted(source, destination.c_str(), convert);
    if (outcome.saved) {
        written.insert(file_key(destination.c_str()));  // the copy is there now
    }
    return finish(log, destination, outcome, options.verbose);
}

// Logs are converted one after another; a failed one, or one whose copy
// would replace an earlier one's, does not stop the others. A --to folder
// is made, with the folders above it, before any log; one that cannot be
// made fails the run.
int convert_all_in_batch(const Options& options)
{
    if (!options.folder.empty() && !make_folders(options.folder.c_str())) {
        say(shown_name(options.folder) + ": no se pudo crear la carpeta: " +
            describe_reason(last_system_error()));
        return 1;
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

// What tells apart the file a log of the command line is read from.
std::string log_key(const std::string& log, bool is_input)
{
    return is_input ? file_key(stdin) : file_key(log.c_str());
}

// The keys of the files the copies are written to, when the command line
// already tells them.
std::vector<std::string> destination_keys(const Options& options)
{
    std::vector<std::string> keys;
    if (options.mode == Mode::output) {
        keys.push_back(options.output == STANDARD_STREAM ? file_key(stdout)
                                                         : file_key(options.output.c_str()));
    }
    for (const std::string& log : options.mode == Mode::batch ? options.logs : std::vector<std::string>{}) {
        const std::string destination = batch_destination(log, options);
        if (!destination.empty()) {
            keys.push_back(file_key(destination.c_str()));
        }
    }
    return keys;
}

}  // namespace

std::string trace_clash(const Options& options)
{
    if (!options.trace_given || options.trace == STANDARD_STREAM) {
        return {};
    }
    const std::string trace = file_key(options.trace.c_str());
    if (trace.empty()) {
        return {};
    }
    for (const std::string& log : options.logs) {
        if (log_key(log, options.log_is_input) == trace) {
            return "la traza no puede ir a " + quoted_name(options.trace) + ", que es el LOG " +
                   quoted_name(log);
        }
    }
    for (const std::string& key : destination_keys(options)) {
        if (key == trace) {
            return "la traza no puede ir a " + quoted_name(options.trace) + ", que es el destino de la copia";
        }
    }
    return {};
}

int run_unattended(const Options& options)
{
    if (options.mode == Mode::batch) {
        return convert_all_in_batch(options);
    }
    return convert_to_output(options);
}
