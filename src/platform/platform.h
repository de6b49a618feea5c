// What the program needs from the system it runs on. The dialogs, the message
// box and the common-controls call keep their Windows names (winapi.h: the
// system's own headers on Windows, a small stand-in of ours on Linux); the
// file details below are ours. Each platform implements this in its own
// folder, and the build picks the folder.
#pragma once

#include "winapi.h"

#include <cstdio>
#include <string>

// Opens the source log for binary reading, shared so that other programs may
// go on reading and writing it.
std::FILE* open_source(const char* path);

// True when the path names something other than a file on disk, such as a
// device or a pipe: such a destination is written in place, as a stream.
bool is_stream_destination(const char* path);

// Opens a stream destination for binary writing.
std::FILE* open_stream_destination(const char* path);

// Creates an empty temporary file in the folder of `path`, where the
// converted log is written before it takes the destination's name. Fails
// when the destination exists and may not be written. On success
// `temp_path` names the new file.
std::FILE* create_temp_beside(const char* path, std::string& temp_path);

// Gives the finished temporary file the destination's name, replacing any
// file that had it, and keeping that file's permissions where it can.
bool replace_file(const std::string& temp_path, const char* path);

// Removes a temporary file that will not be used.
void discard_file(const std::string& path);

// True when both streams are open on the same file, whatever names led there.
bool same_file(std::FILE* a, std::FILE* b);

// Writes the full path of a log named by the user into `buffer` (of
// `capacity` characters), as the open dialog would return it: absolute, with
// "." and ".." steps resolved. False, with the system's error set, when the
// name cannot be resolved or the path does not fit.
bool full_path_name(const char* name, char* buffer, std::size_t capacity);

// True when the path names an existing regular file, which a log must be.
// False, with the system's error set where the system has a word for it.
bool is_regular_file(const char* path);

// A failure as the system numbers it: errno on Linux, the thread's last
// error (GetLastError) on Windows; 0 when the system gave no reason.
using SystemError = unsigned long;

// The number of the latest failure of a system call in this thread.
SystemError last_system_error();

// Shows how far the conversion of the log at `source_path`, open as
// `source`, has got, once it has run long enough to need it; the conversion's
// own reports move it on. progress_end() takes the display away again.
void progress_begin(std::FILE* source, const char* source_path);
void progress_end();

// The system's own words for a failure, in the user's language, without a
// final line end; empty for 0.
std::string describe_system_error(SystemError error);
