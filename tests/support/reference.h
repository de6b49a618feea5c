// A deliberately literal model of the conversion, kept as plain as possible:
// it inserts into the line, searches again from one past the reset, and
// builds every trace string in full. The fast code must match it byte for
// byte, trace included.
#pragma once

#include <string>
#include <vector>

namespace reference {

void recolor_line(std::string& line, std::vector<std::string>& trace);

// The rule that counts every reset: WHITE goes behind every SGR sequence
// after which the foreground is back at the default colour. Each ESC of the
// line is tried in turn as the start of a sequence, read whole, split into
// its fields and numbers, and judged.
void recolor_line_all_resets(std::string& line, std::vector<std::string>& trace);

// Converts a whole log, read as the Windows C runtime reads a text file.
std::string convert(const std::string& source, std::vector<std::string>& trace);

// The same conversion without its trace, for logs whose trace would be too
// large to keep: the insertions then amount to one WHITE behind each reset of
// the original line, built by appending so that long lines stay cheap.
std::string convert(const std::string& source);

// Both of the above under the rule that counts every reset.
std::string convert_all_resets(const std::string& source, std::vector<std::string>& trace);
std::string convert_all_resets(const std::string& source);

}  // namespace reference
