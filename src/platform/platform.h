// What the program needs from the system it runs on. The dialogs, the message
// box and the common-controls call keep their Windows names (winapi.h: the
// system's own headers on Windows, a small stand-in of ours on Linux); the
// file details below are ours. Each platform implements this in its own
// folder, and the build picks the folder.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A failure as the system numbers it: errno on Linux, the thread's last
// error (GetLastError) on Windows; 0 when the system gave no reason.
using SystemError = unsigned long;

// Reasons of our own, for refusals the system has no number or no words
// for; the platform gives some of them. They are numbered where no system
// numbers its failures: Windows leaves numbers with bit 29 set to programs,
// and no errno comes near.
inline constexpr SystemError NOT_A_FILE = 0x20000001;          // a device, a pipe
inline constexpr SystemError LOG_IS_DESTINATION = 0x20000002;  // writing would eat the log
inline constexpr SystemError IS_A_FOLDER = 0x20000003;         // a folder where a file was wanted
inline constexpr SystemError NO_MATCHING_FILE = 0x20000004;    // a wildcard that matched nothing
inline constexpr SystemError WRITE_CUT_SHORT = 0x20000005;     // part of a write taken, and no reason

// Opens the source log for binary reading, shared so that other programs may
// go on reading and writing it.
std::FILE* open_source(const char* path);

// True when the path names something other than a file on disk, such as a
// device or a pipe: such a destination is written in place, as a stream.
bool is_stream_destination(const char* path);

// Opens a stream destination for binary writing.
std::FILE* open_stream_destination(const char* path);

// Standard input and output, switched to binary where the system tells text
// from binary.
std::FILE* open_standard_input();
std::FILE* open_standard_output();

// Reads into `buffer` what has arrived on `in`, at most `size` bytes, without
// waiting for more once some have come: a pipe fed a line at a time gives
// each line as it comes. 0 at the end of the input, or on a read error, which
// the stream's error indication then shows. Reads the system's descriptor
// under the stream, so the stream's own buffer must not be in use.
std::size_t read_available(std::FILE* in, char* buffer, std::size_t size);

// Makes standard error (and standard output) usable for the modes that run
// without dialogs: they reach the caller's redirection, or else the caller's
// console, if any; and no system error box may come up. On Windows the GUI
// program borrows the console of the program that started it, and the
// console twin has it from the start. Nothing to do on Linux.
void use_caller_console();

// Writes `text`, UTF-8 like every text of the program, to `stream`, standard
// output or standard error, and flushes it. A file or a pipe gets the bytes
// as they are; on Windows a console gets the characters, whatever code page
// it uses, which stays as the caller set it. False, with the system's error
// set, when not all of it went out.
bool write_text(std::FILE* stream, const std::string& text);

// A converted log being written before it takes the destination's name.
// Where the system allows it, the file has no name until then, so that even
// a killed run leaves nothing behind; `path` is then empty.
struct TempFile {
    std::FILE* stream = nullptr;
    std::string path;
    void* handle = nullptr;  // the system's own handle where one is needed
};

// Creates an empty temporary file in the folder of `path`, where the
// converted log is written before it takes the destination's name. Fails,
// with a null stream and the reason in last_system_error(), when the
// destination exists and may not be written, or the folder refuses the file.
TempFile create_temp_beside(const char* path);

// Gives the finished temporary file the destination's name, replacing any
// file that had it, and keeping that file's permissions where it can. The
// stream is closed either way; on failure the file stays for
// discard_temp and last_system_error() tells why.
bool commit_temp(TempFile& temp, const char* path);

// Closes, if still open, and removes a temporary file that will not be used.
void discard_temp(TempFile& temp);

// What tells the regular file open as `stream` apart from every other file,
// whatever names led there; empty for anything else (a terminal, a pipe, a
// device, a closed stream).
std::string file_key(std::FILE* stream);

// The size of the file open as `stream`; 0 when it is not a regular file.
std::uint64_t file_size(std::FILE* stream);

// True when the stream reads or writes a regular file, not a pipe, a
// terminal or a device.
inline bool is_file_stream(std::FILE* stream)
{
    return !file_key(stream).empty();
}

// What tells apart the file that opening `path` for writing would reach: the
// key of a regular file there (links followed, case ignored where the system
// ignores it); for a name with nothing there yet, its folder's key and the
// name as the system compares names. Empty for a device, a pipe or a folder,
// and when the folder is missing.
std::string file_key(const char* path);

// True when both streams are open on the same regular file, whatever names
// led there. A terminal, a pipe or a device shared by both is not one file:
// what is read from it is not what is written to it.
inline bool same_file(std::FILE* a, std::FILE* b)
{
    const std::string key = file_key(a);
    return !key.empty() && key == file_key(b);
}

// True when the path names a pipe (a FIFO, or a process substitution such
// as <(command)), which a log named in the modes for scripts may be: it is
// read as a stream, like standard input.
bool is_pipe(const char* path);

// True when a write failed because the reader at the other end of a pipe
// has gone.
bool is_reader_gone(SystemError error);

// Where a filter such as cat ends when its reader has gone: quietly, with
// the status it would have (killed by SIGPIPE, unless the caller ignores
// it; 1 on Windows). Returns that status when the run is not ended here.
int end_for_gone_reader();

// Keeps a vanished reader a write error, not the end of the program, until
// end_for_gone_reader() decides.
void ignore_broken_pipes();

// Makes the folder `path` and every missing folder above it. False, with
// the system's error set, when one cannot be made or something other than
// a folder has its name.
bool make_folders(const char* path);

// The full path of a file named by the user, as the open dialog would
// return it: absolute, with "." and ".." steps resolved the way opening the
// name resolves them. Empty, with the system's error set, when the name
// cannot be resolved.
std::string full_path_of(const char* name);

// Writes full_path_of(name) into `buffer` (of `capacity` characters). False,
// with the system's error set, when the name cannot be resolved or the path
// does not fit.
bool full_path_name(const char* name, char* buffer, std::size_t capacity);

// The folder part of a path: the path without its last step and the
// separators before it. A root stays whole ("/"; on Windows also "C:\",
// "\\server\share\", and "C:" for a name relative to a drive); a name
// without a folder is in ".". Trailing separators belong to no step.
std::string folder_of(const std::string& path);

// The last step of a path, without the separators around it; empty for a
// root.
std::string file_name_of(const std::string& path);

// True when something, of any kind, has this name.
bool path_exists(const char* path);

// True when the path names an existing folder; false, with the system's
// error set, otherwise.
bool is_folder(const char* path);

// The path of a file in `folder` named as the last step of `path`.
std::string path_in_folder(const std::string& folder, const std::string& path);

// True when the path names an existing regular file, which a log must be.
// False, with the system's error set where the system has a word for it;
// on Windows IS_A_FOLDER for a folder, and NO_MATCHING_FILE for a name
// with a wildcard, which the C runtime leaves as it was when no file
// matches it.
bool is_regular_file(const char* path);

// The number of the latest failure of a system call in this thread.
SystemError last_system_error();

// The number the system gives to running out of memory.
SystemError out_of_memory_error();

// The system's own words for a failure, in the user's language, without a
// final line end; its number ("error 336") when the system has no words
// for it; empty for 0.
std::string describe_system_error(SystemError error);

// Shows how far the conversion of the log at `source_path`, open as
// `source`, has got, once it has run long enough to need it; the conversion's
// own reports move it on. progress_end() takes the display away again.
void progress_begin(std::FILE* source, const char* source_path);
void progress_end();

// True when the save dialog's own question about replacing a file says
// when that file is the log being converted, as the Linux terminal's does.
// Where it does not (Windows, GTK), the flow asks once more.
bool save_dialog_names_the_log();

// Where the trace goes, in place of the default channel: a file (created or
// emptied), "-" for standard error, or nowhere at all for a null pointer,
// and then it is not even built. False, with the system's error set, when
// the file cannot be opened.
bool trace_to(const char* destination);

// Why the trace chosen with trace_to could not be written, from the first
// write that failed; 0 when every write went through.
SystemError trace_failure();
