// Loaded into the program under test with LD_PRELOAD, this makes chosen file
// calls fail the way some file systems and some mishaps make them fail, so
// that the program's fallbacks and clean-ups can be exercised anywhere:
//
//   ALBINATE_FAIL_TMPFILE=NAME  open() with O_TMPFILE fails with error NAME,
//                               as on vfat, exFAT and some network file systems
//   ALBINATE_FAIL_RENAME=NAME   rename() fails with error NAME
//   ALBINATE_FAIL_CLOSE=NAME    fclose() of a regular file open for writing
//                               closes it, then fails with error NAME, as
//                               file systems with quotas and network ones
//                               report a late write failure
//   ALBINATE_FAIL_CLOSE_STREAM=NAME  the same for a pipe, a terminal or a
//                               device open for writing, whose last bytes
//                               go out as it closes
//
// NAME is one of the error names below. Every other call goes through.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The error a variable asks for, or 0 for none.
int wanted_error(const char* variable)
{
    struct Known {
        const char* name;
        int number;
    };
    static const Known KNOWN[] = {{"EOPNOTSUPP", EOPNOTSUPP}, {"EISDIR", EISDIR},
                                  {"EINVAL", EINVAL},         {"EACCES", EACCES},
                                  {"EIO", EIO},               {"EXDEV", EXDEV},
                                  {"EDQUOT", EDQUOT}};
    const char* name = std::getenv(variable);
    if (name == nullptr) {
        return 0;
    }
    for (const Known& known : KNOWN) {
        if (std::strcmp(name, known.name) == 0) {
            return known.number;
        }
    }
    return 0;
}

using OpenCall = int (*)(const char*, int, ...);

int open_through(const char* symbol, const char* path, int flags, int mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (const int error = wanted_error("ALBINATE_FAIL_TMPFILE")) {
            errno = error;
            return -1;
        }
    }
    const auto real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, symbol));
    return real(path, flags, mode);
}

// The mode argument is there only when the flags ask for one.
int mode_of(int flags, va_list arguments)
{
    const bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return has_mode ? va_arg(arguments, int) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_through("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int mode = mode_of(flags, arguments);
    va_end(arguments);
    return open_through("open64", path, flags, mode);
}

extern "C" int rename(const char* from, const char* to)
{
    if (const int error = wanted_error("ALBINATE_FAIL_RENAME")) {
        errno = error;
        return -1;
    }
    const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

// The variable that names the error for closing this stream: one for a
// regular file open for writing, another for any other stream open for
// writing; null for a stream only read.
const char* close_variable(std::FILE* stream)
{
    struct stat info {};
    const int fd = fileno(stream);
    if (fd < 0 || (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY || fstat(fd, &info) != 0) {
        return nullptr;
    }
    return S_ISREG(info.st_mode) ? "ALBINATE_FAIL_CLOSE" : "ALBINATE_FAIL_CLOSE_STREAM";
}

}  // namespace

extern "C" int fclose(std::FILE* stream)
{
    const char* variable = close_variable(stream);
    const int error = variable != nullptr ? wanted_error(variable) : 0;
    const auto real = reinterpret_cast<int (*)(std::FILE*)>(dlsym(RTLD_NEXT, "fclose"));
    const int result = real(stream);
    if (error != 0) {
        errno = error;
        return EOF;
    }
    return result;
}
