// The program's entry point: one run of the dialog flow over the logs named
// on the command line. Explorer starts the program this way with the files
// dropped on it, sent to it or opened with it, each as a full path; a
// shortcut may add ALL_RESETS_OPTION anywhere among them. Every other
// argument is a log.
#include "interactive/interactive.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// White after every sequence that leaves the foreground at the default
// colour, not only after ESC[0m.
constexpr char ALL_RESETS_OPTION[] = "--all-resets";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> logs;
    ConvertOptions options;
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], ALL_RESETS_OPTION) == 0) {
            options.all_resets = true;
        } else {
            logs.emplace_back(__argv[i]);
        }
    }
    return run_dialog_flow(logs, options);
}
