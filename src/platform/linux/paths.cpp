// Path names on Linux: steps separated by '/', one root. And the system's
// own resolution of names: links, "." and "..".
#include "paths.h"
#include "platform/path_steps.h"
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_separator(char c)
{
    return c == '/';
}

PathSteps steps_of(const std::string& path)
{
    return split_path(path, !path.empty() && path[0] == '/' ? 1 : 0, is_separator);
}

// The path of an existing file or folder with every link, "." and ".."
// resolved; empty, with errno set, when there is none.
std::string resolve_existing(const char* path)
{
    char* real = realpath(path, nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string resolved{real};
    std::free(real);
    return resolved;
}

// What the link at `path` points to, taken from the link's folder; empty
// when `path` is no link.
std::string link_target(const std::string& path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    return target[0] == '/' ? target : folder_of(path) + "/" + target;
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

std::string path_in_folder(const std::string& folder, const std::string& path)
{
    const std::string name = file_name_of(path);
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A link that points nowhere yet is followed too, so that the copy lands
// where writing to the name would create it, and the link stays. The links
// followed are as many as the system follows itself.
std::string written_path(const char* path)
{
    const std::string resolved = resolve_existing(path);
    if (!resolved.empty()) {
        return resolved;
    }
    std::string name{path};
    for (int followed = 0; followed < 40; ++followed) {
        const std::string target = link_target(name);
        if (target.empty()) {
            break;
        }
        name = target;
    }
    return name;
}

// The folder part is resolved by the system, as opening the name would
// resolve it: a ".." behind a link leads out of the link's target, not back
// to where the link stands. The last step keeps the name the user gave, so a
// log reached through a link is proposed a copy beside the link.
std::string full_path_of(const char* name)
{
    const std::string text{name};
    const std::size_t slash = text.rfind('/');
    std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    if (last.empty() || last == "." || last == "..") {
        folder = text;  // the name ends in a folder: resolve it whole
        last.clear();
    }
    if (folder.empty()) {
        errno = ENOENT;
        return {};
    }
    const std::string path = resolve_existing(folder.c_str());
    if (path.empty() || last.empty()) {
        return path;
    }
    return path_in_folder(path, last);
}

bool full_path_name(const char* name, char* buffer, std::size_t capacity)
{
    const std::string path = full_path_of(name);
    if (path.empty()) {
        return false;
    }
    if (path.size() + 1 > capacity) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return true;
}
