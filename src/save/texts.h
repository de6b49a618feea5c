// The names and sentences of a save that both the dialogs and the modes for
// scripts use: free of system code, so that they can be tested anywhere.
#pragma once

#include "recolor/recolor.h"

#include <cstdint>
#include <string>

// Ends the name of every copy: the dialogs' proposal and a batch copy.
inline constexpr char DEST_SUFFIX[] = " (albinated).txt";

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
