// File names as the program's one-line messages show them. A name that holds
// a control character (a line feed, a tab, an escape) is written in the
// shell's $'...' quoting, as GNU tools write it, so that each message stays
// one line and the name can be pasted back into a shell; any other name is
// shown as it is.
#pragma once

#include <string>

// The name as is, or quoted in full when it holds a control character.
std::string shown_name(const std::string& name);

// The name between single quotes, for messages that always quote it; a
// name with a control character is quoted as shown_name quotes it.
std::string quoted_name(const std::string& name);
