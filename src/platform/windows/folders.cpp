// Folders on Windows: "\" and "/" part the names, and "C:" stands before
// them.
#include "platform/platform.h"

#include <string>

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// Makes one folder; one that is already there will do.
bool make_folder(const std::string& path)
{
    if (CreateDirectoryA(path.c_str(), nullptr) != 0) {
        return true;
    }
    const DWORD reason = GetLastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (reason == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES) {
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        SetLastError(folder ? 0 : ERROR_DIRECTORY);
        return folder;
    }
    SetLastError(reason);
    return false;
}

// Where the first folder that may need making starts: after a drive ("C:",
// "C:\") or a share ("\\server\share\").
std::size_t first_part(const std::string& text)
{
    if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
        std::size_t at = text.find_first_of("\\/", 2);  // past the server
        at = at == std::string::npos ? at : text.find_first_of("\\/", at + 1);  // past the share
        return at == std::string::npos ? text.size() : at + 1;
    }
    std::size_t at = text.size() >= 2 && text[1] == ':' ? 2 : 0;
    while (at < text.size() && is_separator(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

bool make_folders(const char* path)
{
    const std::string text{path};
    for (std::size_t at = first_part(text); at < text.size(); ++at) {
        const bool ends_part = at + 1 == text.size() || is_separator(text[at + 1]);
        if (!is_separator(text[at]) && ends_part && !make_folder(text.substr(0, at + 1))) {
            return false;
        }
    }
    return true;
}
