// Folders on Linux: "/" parts the names.
#include "platform/platform.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

// Makes one folder; one that is already there will do.
bool make_folder(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    const int reason = errno;
    struct stat info {};
    // An existing name counts only if it is a folder: a file there fails with ENOTDIR, and a
    // failed stat keeps mkdir's error.
    if (reason == EEXIST && stat(path.c_str(), &info) == 0) {
        errno = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        return S_ISDIR(info.st_mode);
    }
    errno = reason;
    return false;
}

}  // namespace

bool make_folders(const char* path)
{
    const std::string text{path};
    // Starting past the first character skips a leading "/"; "a//b/c" makes "a", "a//b", then the
    // whole path.
    for (std::size_t slash = text.find('/', 1); slash != std::string::npos;
         slash = text.find('/', slash + 1)) {
        // A slash right after another ends an empty step, which is skipped.
        if (text[slash - 1] != '/' && !make_folder(text.substr(0, slash))) {
            return false;
        }
    }
    // With a trailing slash, the loop already made the last folder.
    return text.empty() || text.back() == '/' || make_folder(text);
}
