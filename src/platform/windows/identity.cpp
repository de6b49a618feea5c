// Telling files apart on Windows: the volume serial number and the file
// index name a disk file whatever path, case, short name or hard link led to
// it.
#include "platform/platform.h"

#include <io.h>

#include <cstring>
#include <string>

namespace {

// The key of the disk file, not a folder, open as `handle`; empty otherwise.
std::string key_of(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

// Opens anything by name, asking for no access, so that nothing is refused
// and nothing changes; a folder opens too.
HANDLE open_for_identity(const char* path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A pipe name: \\.\pipe\name, or \\?\pipe\name, either slash. A pipe is
// known by its name and never opened: opening would connect to it.
bool is_pipe_name(const std::string& text)
{
    const auto separator = [&text](std::size_t at) { return text[at] == '\\' || text[at] == '/'; };
    return text.size() > 9 && separator(0) && separator(1) && (text[2] == '.' || text[2] == '?') &&
           separator(3) && _strnicmp(text.c_str() + 4, "pipe", 4) == 0 && separator(8);
}

// The key a name not there yet would have: its folder's full path and the
// name, in the case Windows ignores.
std::string missing_key(const char* path)
{
    char full[32768];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full, full, &name);
    if (length == 0 || length >= sizeof full || name == nullptr) {
        return {};
    }
    const std::string folder{full, static_cast<std::size_t>(name - full)};
    const HANDLE handle = open_for_identity(folder.c_str());
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) {
        return {};
    }
    CharLowerA(name);
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow) + "\\" + name;
}

}  // namespace

std::string stream_key(std::FILE* stream)
{
    return key_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

bool same_file(std::FILE* a, std::FILE* b)
{
    const std::string first = stream_key(a);
    return !first.empty() && first == stream_key(b);
}

std::string name_key(const char* path)
{
    if (is_pipe_name(path)) {
        return {};
    }
    const DWORD caller_error = GetLastError();
    std::string key;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        const HANDLE handle = open_for_identity(path);
        key = key_of(handle);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    } else {
        key = missing_key(path);
    }
    SetLastError(caller_error);
    return key;
}

bool is_pipe(const char* path)
{
    return is_pipe_name(path);
}
