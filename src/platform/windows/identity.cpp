// Telling files apart on Windows: the volume serial number and the file
// index name a disk file whatever path, case, short name or hard link led to
// it.
#include "platform/platform.h"

#include <io.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string key_text(const BY_HANDLE_FILE_INFORMATION& info)
{
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

// The key of the disk file, not a folder, open as `handle`; empty otherwise.
std::string key_of(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return key_text(info);
}

// The key of whatever has this name, a folder too, opened asking for no
// access, so that nothing is refused and nothing changes; empty when nothing
// opens. With `files_only`, empty for anything but a disk file.
std::string key_of_name(const char* path, bool files_only)
{
    const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    std::string key;
    if (files_only) {
        key = key_of(handle);
    } else if (GetFileInformationByHandle(handle, &info) != 0) {
        key = key_text(info);
    }
    CloseHandle(handle);
    return key;
}

// A pipe name: \\.\pipe\name, or \\?\pipe\name, either slash. A pipe is
// known by its name and never opened: opening would connect to it.
bool is_pipe_name(const std::string& text)
{
    const auto separator = [&text](std::size_t at) { return text[at] == '\\' || text[at] == '/'; };
    return text.size() > 9 && separator(0) && separator(1) && (text[2] == '.' || text[2] == '?') &&
           separator(3) && _strnicmp(text.c_str() + 4, "pipe", 4) == 0 && separator(8);
}

// The key a name not there yet would have: its folder's key and the name,
// with the case Windows ignores taken out (it compares names in upper case).
std::string missing_key(const char* path)
{
    std::vector<char> full(32768);
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path, static_cast<DWORD>(full.size()), full.data(), &name);
    if (length == 0 || length >= full.size() || name == nullptr) {
        return {};
    }
    const std::string folder_key = key_of_name(std::string(full.data(), name).c_str(), false);
    std::vector<char> upper(full.size());
    if (folder_key.empty() || LCMapStringA(LOCALE_INVARIANT, LCMAP_UPPERCASE, name, -1, upper.data(),
                                           static_cast<int>(upper.size())) == 0) {
        return {};
    }
    return folder_key + "\\" + upper.data();
}

}  // namespace

std::string file_key(std::FILE* stream)
{
    return key_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

std::string file_key(const char* path)
{
    if (is_pipe_name(path)) {
        return {};
    }
    const DWORD caller_error = GetLastError();
    const bool exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    std::string key = exists ? key_of_name(path, true) : missing_key(path);
    SetLastError(caller_error);
    return key;
}

bool is_pipe(const char* path)
{
    return is_pipe_name(path);
}

std::uint64_t file_size(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER size{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileSizeEx(handle, &size) == 0 || size.QuadPart < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}
