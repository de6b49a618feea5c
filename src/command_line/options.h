// The command line, read the same way on every system: GNU-style options
// that may stand anywhere, and the logs.
#pragma once

#include "recolor/recolor.h"

#include <string>
#include <vector>

// Names standard input as the log, or standard output as the destination.
inline constexpr char STANDARD_STREAM[] = "-";

// How the logs are taken and where their copies go.
enum class Mode {
    dialogs,  // the open or save dialogs, the proposal and the messages
    output,   // one log (or standard input) into the destination named by -o
    batch,    // each log into its proposal, with no question
};

struct Options {
    Mode mode = Mode::dialogs;
    std::vector<std::string> logs;  // "-" stands for standard input, unless after "--"
    bool log_is_input = false;      // the log is standard input
    std::string output;             // -o: the destination, "-" for standard output
    std::string folder;             // --to: where batch copies go, empty beside each log
    bool no_clobber = false;        // -n: keep an existing copy, skipping its log
    bool verbose = false;           // -v: one line per converted log
    bool trace_given = false;       // --trace: where the trace goes instead of the default
    std::string trace;              // the trace's file, "-" for standard error
    bool help = false;
    bool version = false;
    ConvertOptions convert;
};

// What reading the command line gave: the options, or the sentence that
// says why the command line is wrong (then the status is USAGE_STATUS).
struct ParsedOptions {
    Options options;
    std::string error;
};

inline constexpr int USAGE_STATUS = 2;

// Reads the arguments after the program's name.
ParsedOptions parse_options(int argc, const char* const* argv);

// The answer to --help, in Spanish.
extern const char HELP_TEXT[];
