// What a name leads to on Linux: whether anything is there, what kind of
// file it is, and which file it is, whatever names lead there.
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

std::string file_key(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 ? key_of(info) : std::string{};
}

std::string file_key(std::FILE* stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 ? key_of(info) : std::string{};
}
