// Path names on Windows: steps separated by '\' or '/', and roots of
// several kinds: "C:\", "C:" (the drive's current folder), "\" (the current
// drive's root), "\\server\share\" (and "\\.\pipe\", "\\?\C:\"). And the
// system's own full paths.
#include "platform/path_steps.h"
#include "platform/platform.h"

#include <cctype>
#include <vector>

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// The end of the step that starts at `from`, separator included; the
// path's end when it has no separator after `from`.
std::size_t after_step(const std::string& path, std::size_t from)
{
    const std::size_t separator = path.find_first_of("\\/", from);
    return separator == std::string::npos ? path.size() : separator + 1;
}

std::size_t root_length(const std::string& path)
{
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return after_step(path, after_step(path, 2));  // \\server\share\ .
    }
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
        return path.size() >= 3 && is_separator(path[2]) ? 3 : 2;
    }
    return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

PathSteps steps_of(const std::string& path)
{
    return split_path(path, root_length(path), is_separator);
}

}  // namespace

std::string folder_of(const std::string& path)
{
    return steps_of(path).folder;
}

std::string file_name_of(const std::string& path)
{
    return steps_of(path).name;
}

// "C:" names the drive's current folder: a name joins it without a
// separator, which would make it the drive's root.
std::string path_in_folder(const std::string& folder, const std::string& path)
{
    const std::string name = file_name_of(path);
    if (folder.empty()) {
        return name;
    }
    const bool joins = is_separator(folder.back()) || root_length(folder) == folder.size();
    return joins ? folder + name : folder + "\\" + name;
}

std::string full_path_of(const char* name)
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameA(name, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::string{buffer.data(), length};
        }
        buffer.resize(length);  // the size it needs, NUL included
    }
}

bool full_path_name(const char* name, char* buffer, std::size_t capacity)
{
    const std::string path = full_path_of(name);
    if (path.empty()) {
        return false;
    }
    if (path.size() + 1 > capacity) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return true;
}
