// The interactive front end: pick a log, confirm where its converted copy
// goes, convert it, and say how it went.
#pragma once

#include "recolor/recolor.h"
#include "save/texts.h"

#include <cstddef>
#include <string>
#include <vector>

// Characters in the file-name buffer, the terminating NUL included.
inline constexpr std::size_t PATH_CAPACITY = 256;

// The proposed destination for the log at `source`: the path cut at its
// first dot (anywhere in it, folder names included) followed by DEST_SUFFIX.
// The user sees it in the save dialog, and may change it.
std::string proposed_name(const std::string& source);

// Rewrites the source path in `path` into its proposed_name. A proposal that
// would not fit leaves the buffer empty, so the save dialog starts without
// one.
void propose_destination_name(char (&path)[PATH_CAPACITY]);

// One whole run. With no logs named, the user picks one in the open dialog;
// otherwise each named log in turn goes straight to the save dialog, the
// conversion and its own closing message. Returns the exit status: 1 when a
// log could not be opened or its converted copy not saved, 0 otherwise.
int run_dialog_flow(const std::vector<std::string>& logs = {},
                    const ConvertOptions& options = {});
