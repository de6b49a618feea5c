// What a name leads to on Linux: whether anything is there, what kind of
// file it is, and which file it is. A regular file is its device and inode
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

bool path_exists(const char* path)
{
    struct stat info {};
    return lstat(path, &info) == 0;
}

bool is_folder(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    errno = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return S_ISDIR(info.st_mode);
}

bool is_regular_file(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        return true;
    }
    errno = S_ISDIR(info.st_mode) ? EISDIR : 0;
    return false;
}

bool is_stream_destination(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string file_key(std::FILE* stream)
{
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return key_of(info);
}

std::string file_key(const char* path)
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

std::uint64_t file_size(std::FILE* stream)
{
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}
