// Telling files apart on Linux: a regular file is its device and inode
// numbers, whatever name, link or "." step leads to it.
#include "platform/platform.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

std::string key_of(const struct stat& info)
{
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

std::string stream_key(std::FILE* stream)
{
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return key_of(info);
}

bool same_file(std::FILE* a, std::FILE* b)
{
    const std::string first = stream_key(a);
    return !first.empty() && first == stream_key(b);
}

std::string name_key(const char* path)
{
    const int caller_error = errno;
    struct stat info {};
    std::string key;
    if (stat(path, &info) == 0) {
        key = S_ISREG(info.st_mode) ? key_of(info) : std::string{};
    } else if (lstat(path, &info) != 0) {  // nothing there: its folder and its name
        const std::string text{path};
        const std::size_t slash = text.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
        struct stat folder_info {};
        if (stat(folder.c_str(), &folder_info) == 0 && S_ISDIR(folder_info.st_mode)) {
            key = key_of(folder_info) + "/" + text.substr(slash + 1);
        }
    }
    errno = caller_error;
    return key;
}

bool is_pipe(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}
