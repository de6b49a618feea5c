// The file details on Windows. Streams are opened in binary mode and shared
// for reading and writing, so that the program that writes the log may go on
// writing it, and anyone may read what is being written.
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t STREAM_BUFFER = 64 * 1024;

// A source is read through a large buffer. A destination gets the
// conversion's own large blocks, each in one WriteFile: a stream buffer
// would only copy them once more.
std::FILE* open_shared(const char* path, const char* mode, int buffering)
{
    std::FILE* stream = _fsopen(path, mode, _SH_DENYNO);
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, buffering, buffering == _IONBF ? 0 : STREAM_BUFFER);
    }
    return stream;
}

bool is_read_only(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// ReplaceFileA can fail half-way: the old file has been moved aside, but the
// new one has not taken its name. The name is free then, so a plain move
// finishes the job.
bool finish_replace(const std::string& temp_path, const char* path)
{
    return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
           MoveFileExA(temp_path.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
}

// Sets or clears the mark that has Windows delete the file when its last
// handle closes.
bool mark_for_deletion(HANDLE handle, bool marked)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = marked ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// An unbuffered binary stream that owns `handle`; null on failure, with the
// handle still the caller's.
std::FILE* stream_on(HANDLE handle)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);  // also closes the handle
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);  // the conversion writes large blocks
    return stream;
}

// The full path of an existing file with its last step spelled as the
// file's name is written on disk. The file that takes its place takes the
// name it is given, and "BUILD.LOG" would rename "build.log".
std::string as_named_on_disk(const std::string& path)
{
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return path;
    }
    FindClose(search);
    return path_in_folder(folder_of(path), entry.cFileName);
}

// Attributes such as hidden or archive belong to the destination and stay
// with it; some ReplaceFileA versions (Wine's among them) do not carry them
// over, so they are set again afterwards. Wine's also refuses a bare file
// name ("out.txt") as the destination, so `path` is a full path. So does
// the name: the file keeps it as it is on disk, whatever its letter case
// on the command line or in the save dialog.
bool replace_file(const std::string& temp_path, const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return MoveFileExA(temp_path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
    const std::string target = as_named_on_disk(path);
    const DWORD flags = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
    if (ReplaceFileA(target.c_str(), temp_path.c_str(), nullptr, flags, nullptr, nullptr) == 0 &&
        !finish_replace(temp_path, target.c_str())) {
        return false;
    }
    if (GetFileAttributesA(target.c_str()) != attributes) {
        SetFileAttributesA(target.c_str(), attributes);
    }
    return true;
}

// A name with * or ? in it: no Windows file has one, so it is a wildcard
// that the C runtime left as it was, having found no file to match it. The
// prefixes "\\?\" and "\\.\" are not wildcards.
bool is_unmatched_pattern(const char* path)
{
    const std::string_view name{path};
    const bool prefixed = name.rfind("\\\\?\\", 0) == 0 || name.rfind("\\\\.\\", 0) == 0;
    return name.find_first_of("*?", prefixed ? 4 : 0) != std::string_view::npos;
}

}  // namespace

std::FILE* open_source(const char* path)
{
    return open_shared(path, "rb", _IOFBF);
}

// A pipe, or anything else that opens and is not a disk file, such as NUL or
// COM1. A pipe is known by its name: opening it would connect to it, and
// could take the one instance its server offers. Opening with no access asks
// for nothing the object could refuse, and the backup flag lets a folder
// open too, so that it counts as a disk object and not as a stream.
bool is_stream_destination(const char* path)
{
    if (is_pipe(path)) {
        return true;
    }
    const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type != FILE_TYPE_DISK;
}

std::FILE* open_stream_destination(const char* path)
{
    return open_shared(path, "wb", _IONBF);
}

std::FILE* open_standard_input()
{
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}

std::FILE* open_standard_output()
{
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // the conversion writes large blocks
    return stdout;
}

// The runtime's _read makes one ReadFile call, which a pipe answers with
// what it holds. A failed read is tried once more through the stream, which
// then carries the error indication like any read of its own.
std::size_t read_available(std::FILE* in, char* buffer, std::size_t size)
{
    const int got = _read(_fileno(in), buffer, static_cast<unsigned>(std::min<std::size_t>(size, 0x7fffffff)));
    if (got >= 0) {
        return static_cast<std::size_t>(got);
    }
    return std::fread(buffer, 1, size, in);
}

// The destination is taken by its full path: ReplaceFileA finds no folder
// in a bare name such as "out.txt", and fails with "Directory name invalid".
//
// The temporary file is marked for deletion as soon as it is open, so that
// Windows removes it when its handle closes, however the program ends; the
// mark is cleared only once the file is complete. The file is written through
// our own handle, since the C runtime cannot ask for the right to delete.
TempFile create_temp_beside(const char* path)
{
    if (is_read_only(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};  // replacing it would get round the file's own protection
    }
    const std::string target = full_path_of(path);
    char name[MAX_PATH];
    if (target.empty() || GetTempFileNameA(folder_of(target).c_str(), "alb", 0, name) == 0) {
        return {};
    }
    const HANDLE handle = CreateFileA(name, GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !mark_for_deletion(handle, true)) {
        const DWORD reason = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        DeleteFileA(name);
        SetLastError(reason);
        return {};
    }
    std::FILE* stream = stream_on(handle);
    if (stream == nullptr) {
        CloseHandle(handle);  // the mark removes the file
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
    return TempFile{stream, name, handle};
}

// ReplaceFileA keeps what belongs to the old file rather than to its bytes:
// attributes, security, creation time, short name. A new name is a move.
bool commit_temp(TempFile& temp, const char* path)
{
    const bool kept = std::fflush(temp.stream) == 0 && mark_for_deletion(temp.handle, false);
    const DWORD reason = GetLastError();
    const bool closed = std::fclose(temp.stream) == 0;
    temp.stream = nullptr;
    if (!kept) {
        SetLastError(reason);
        return false;
    }
    const std::string target = full_path_of(path);
    return closed && !target.empty() && replace_file(temp.path, target);
}

void discard_temp(TempFile& temp)
{
    const DWORD reason = GetLastError();
    if (temp.stream != nullptr) {
        std::fclose(temp.stream);
        temp.stream = nullptr;
    }
    DeleteFileA(temp.path.c_str());
    SetLastError(reason);
}

SystemError last_system_error()
{
    return GetLastError();
}

SystemError out_of_memory_error()
{
    return ERROR_NOT_ENOUGH_MEMORY;
}

// FormatMessageA speaks the user's language and ends its text in CR LF (and
// often a full stop before it); the line end goes, the stop stays.
std::string describe_system_error(SystemError error)
{
    if (error == 0) {
        return {};
    }
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    std::string reason{text, length};
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

bool path_exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

// A disk file that is not a folder. A pipe is known by its name and never
// opened (see is_stream_destination); anything else is opened with no access
// and asked what it is.
bool is_regular_file(const char* path)
{
    if (is_pipe(path)) {
        SetLastError(0);
        return false;
    }
    if (is_unmatched_pattern(path)) {
        SetLastError(NO_MATCHING_FILE);
        return false;
    }
    const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (on_disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return true;
    }
    SetLastError(on_disk ? IS_A_FOLDER : 0);
    return false;
}
