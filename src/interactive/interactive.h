// The interactive front end: pick a log, confirm where its converted copy
// goes, convert it, and say how it went.
#pragma once

#include "recolor/recolor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Characters in the file-name buffer, the terminating NUL included.
inline constexpr std::size_t PATH_CAPACITY = 256;

// Ends the proposed destination name: the source path up to its first dot,
// then this.
inline constexpr char DEST_SUFFIX[] = " (albinated).txt";

// The proposed destination for the log at `source`: the path cut at its
// first dot (anywhere in it, folder names included) followed by DEST_SUFFIX.
std::string proposed_name(const std::string& source);

// Rewrites the source path in `path` into its proposed_name. A proposal that
// would not fit leaves the buffer empty, so the save dialog starts without
// one.
void propose_destination_name(char (&path)[PATH_CAPACITY]);

// The name of a log's copy in the modes for scripts, which nobody sees
// before it is written: the log's own file name (without its folder) up to
// its first dot, not counting a leading one, followed by DEST_SUFFIX.
std::string batch_copy_name(const std::string& log_name);

// A count and its noun, singular for one: "1 byte", "2 bytes".
std::string counted(std::uint64_t count, const char* one, const char* many);

// The sentence that tells the user a Ctrl-Z cut the log short, with where it
// stood and how many bytes behind it were left out (when they were counted);
// empty when none did.
std::string ctrl_z_notice(const ConvertReport& report);

// One whole run. With no logs named, the user picks one in the open dialog;
// otherwise each named log in turn goes straight to the save dialog, the
// conversion and its own closing message. Returns the exit status: 1 when a
// log could not be opened or its converted copy not saved, 0 otherwise.
int run_dialog_flow(const std::vector<std::string>& logs = {},
                    const ConvertOptions& options = {});
