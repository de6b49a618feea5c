#include "platform/platform.h"
#include "named_temp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t STREAM_BUFFER = 64 * 1024;

std::FILE* buffered(std::FILE* stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER);
    }
    return stream;
}

// A destination gets the conversion's own large blocks, each in one write:
// a stream buffer would only copy them once more.
std::FILE* unbuffered(std::FILE* stream)
{
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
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

// The file a destination name stands for: a link is followed, so that the
// replacement lands where writing to the name would have. A name that does
// not exist yet stands for itself.
std::string resolve(const char* path)
{
    const std::string resolved = resolve_existing(path);
    return resolved.empty() ? std::string{path} : resolved;
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// The name of a named temporary file, kept where a signal handler can read
// it: an interrupted run removes the file before it ends.
char pending_name[PATH_MAX];
const int INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_and_stop(int signal)
{
    if (pending_name[0] != '\0') {
        unlink(pending_name);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);  // delivered on return, ending the run as the signal would have
}

// Signals that the program ignores, such as a hang-up under nohup, stay
// ignored.
void watch_interruptions()
{
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    for (const int signal : INTERRUPTIONS) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            action.sa_handler = remove_pending_and_stop;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            sigaction(signal, &action, nullptr);
        }
    }
}

// Holds the interruptions back while the pending name and the file it names
// change together, so that the handler never sees one without the other.
// They come back when it goes out of scope, on every way out of the block,
// with errno kept for the caller.
struct InterruptionsHeld {
    sigset_t previous;  // the mask to put back

    InterruptionsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : INTERRUPTIONS) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~InterruptionsHeld()
    {
        const int reason = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        errno = reason;
    }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

void set_pending(const std::string& name)
{
    const std::size_t length = std::min(name.size(), sizeof pending_name - 1);
    std::memcpy(pending_name, name.data(), length);
    pending_name[length] = '\0';
}

// Creates a hidden file with a fresh name in `folder`, for file systems that
// cannot make an unnamed one; an interruption removes it.
int create_named(const std::string& folder, std::string& name)
{
    if (folder.size() + sizeof "/.albinate-XXXXXX" > sizeof pending_name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    watch_interruptions();
    InterruptionsHeld held;
    std::string pattern = folder + "/.albinate-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        name = pattern;
        set_pending(name);
    }
    return fd;
}

// Removes a named temporary file; an empty name stands for an unnamed one,
// which vanished with its last descriptor.
void remove_named(const std::string& name)
{
    if (name.empty()) {
        return;
    }
    InterruptionsHeld held;
    unlink(name.c_str());
    pending_name[0] = '\0';
}

bool rename_named(const std::string& name, const std::string& target)
{
    InterruptionsHeld held;
    if (std::rename(name.c_str(), target.c_str()) != 0) {
        return false;
    }
    pending_name[0] = '\0';
    return true;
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
        name = folder_of(target) + "/.albinate-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        watch_interruptions();
        InterruptionsHeld held;
        if (link_open_file(fd, name)) {
            set_pending(name);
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

}  // namespace

std::FILE* open_source(const char* path)
{
    return buffered(std::fopen(path, "rb"));
}

bool is_stream_destination(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::FILE* open_stream_destination(const char* path)
{
    return unbuffered(std::fopen(path, "wb"));
}

std::FILE* open_standard_input()
{
    return stdin;
}

std::FILE* open_standard_output()
{
    return unbuffered(stdout);
}

// A failed read is tried once more through the stream, which then carries
// the error indication like any read of its own.
std::size_t read_available(std::FILE* in, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(fileno(in), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::fread(buffer, 1, size, in);
        }
    }
}

void use_caller_console() {}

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

std::string path_in_folder(const std::string& folder, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const std::string name = slash == nullptr ? path : slash + 1;
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

namespace {

// The file is unnamed where the system allows it and `unnamed` is true.
TempFile create_temp(const char* path, bool unnamed)
{
    const std::string target = resolve(path);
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
    const std::string target = resolve(path);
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

bool is_file_stream(std::FILE* stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

bool same_file(std::FILE* a, std::FILE* b)
{
    struct stat first {};
    struct stat second {};
    return fstat(fileno(a), &first) == 0 && fstat(fileno(b), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string file_key(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return {};
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

SystemError last_system_error()
{
    return static_cast<SystemError>(errno);
}

SystemError out_of_memory_error()
{
    return ENOMEM;
}

SystemError name_too_long_error()
{
    return ENAMETOOLONG;
}

std::string describe_system_error(SystemError error)
{
    return error == 0 ? std::string{} : std::string{std::strerror(static_cast<int>(error))};
}

// The folder part is resolved by the system, as opening the name would
// resolve it: a ".." behind a link leads out of the link's target, not back
// to where the link stands. The last step keeps the name the user gave, so a
// log reached through a link is proposed a copy beside the link.
bool full_path_name(const char* name, char* buffer, std::size_t capacity)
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
        return false;
    }
    std::string path = resolve_existing(folder.c_str());
    if (path.empty()) {
        return false;
    }
    if (!last.empty()) {
        path += path == "/" ? last : "/" + last;
    }
    if (path.size() + 1 > capacity) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return true;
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
