// The program's entry point: one run of the dialog flow over the logs named
// on the command line. Explorer starts the program this way with the files
// dropped on it, sent to it or opened with it; every argument is a log.
#include "interactive/interactive.h"
#include "platform/platform.h"

#include <cstdlib>
#include <string>
#include <vector>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> logs;
    for (int i = 1; i < __argc; ++i) {
        logs.emplace_back(__argv[i]);
    }
    return run_dialog_flow(logs);
}
