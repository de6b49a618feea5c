// The converted log's temporary file on Linux: unnamed where the file system
// allows it, so that even a killed run leaves nothing behind, and named
// through /proc once complete; elsewhere a hidden named file, kept in the
// registry of temp_names.h.
#include "named_temp.h"
#include "paths.h"
#include "platform/platform.h"
#include "stream_buffer.h"
#include "temp_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t default_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// File systems without unnamed temporary files say so in one of these ways.
bool refuses_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool close_stream(TempFile& temp)
{
    std::FILE* stream = temp.stream;
    temp.stream = nullptr;
    return stream == nullptr || std::fclose(stream) == 0;
}

// Names an open unnamed file, through /proc, as any user may.
bool link_open_file(int fd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new destination is the file's first name. An existing one is replaced
// in one step: the file takes a fresh hidden name beside it, then renames
// over it.
bool link_into_place(int fd, const std::string& target)
{
    if (link_open_file(fd, target)) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    std::string name;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = path_in_folder(folder_of(target),
                              ".albinate-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
        if (make_named(name, [&] { return link_open_file(fd, name); })) {
            break;
        }
        if (errno != EEXIST) {
            return false;
        }
        name.clear();
    }
    if (name.empty()) {
        return false;
    }
    if (rename_named(name, target)) {
        return true;
    }
    const int reason = errno;
    remove_named(name);
    errno = reason;
    return false;
}

// The file is unnamed where the system allows it and `unnamed` is true.
TempFile create_temp(const char* path, bool unnamed)
{
    const std::string target = written_path(path);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && access(target.c_str(), W_OK) != 0) {
        return {};  // renaming would get round the file's own protection
    }
    const std::string folder = folder_of(target);
    TempFile temp;
    // An unnamed file is named later through /proc; without /proc, a named
    // file is the one that can be finished.
    unnamed = unnamed && access("/proc/self/fd", X_OK) == 0;
    int fd = unnamed ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    if (fd < 0 && (!unnamed || refuses_unnamed_files(errno))) {
        fd = create_named(folder, temp.path);
    }
    if (fd < 0) {
        return {};
    }
    const mode_t mode = exists ? (info.st_mode & 07777) : default_mode();
    temp.stream = fchmod(fd, mode) == 0 ? unbuffered(fdopen(fd, "wb")) : nullptr;
    if (temp.stream == nullptr) {
        const int reason = errno;
        close(fd);
        remove_named(temp.path);
        errno = reason;
        return {};
    }
    return temp;
}

}  // namespace

TempFile create_temp_beside(const char* path)
{
    return create_temp(path, true);
}

TempFile create_named_temp_beside(const char* path)
{
    return create_temp(path, false);
}

bool commit_temp(TempFile& temp, const char* path)
{
    const std::string target = written_path(path);
    if (!temp.path.empty()) {
        return close_stream(temp) && rename_named(temp.path, target);
    }
    // The unnamed file can only be linked while open: a copy of its
    // descriptor outlives the stream, whose closing reports any late write
    // failure first.
    const int fd = fcntl(fileno(temp.stream), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        const int reason = errno;
        close_stream(temp);
        errno = reason;
        return false;
    }
    const bool done = close_stream(temp) && link_into_place(fd, target);
    const int reason = errno;
    close(fd);
    errno = reason;
    return done;
}

void discard_temp(TempFile& temp)
{
    const int reason = errno;
    close_stream(temp);
    remove_named(temp.path);
    errno = reason;
}
