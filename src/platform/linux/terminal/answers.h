// How the terminal dialogs read what people type or paste as an answer.
// Pure functions, so that the rules can be checked case by case.
#pragma once

#include <functional>
#include <string>

// Turns a typed or pasted path into the path it means: one word the way a
// shell reads it (quotes removed, backslash escapes undone), a leading `~`
// or `~/` taken from `home`, a file:// address turned into its path, and
// trailing white space dropped unless the path with it exists. `exists`
// tells whether a path (relative or absolute, as returned) names a file.
// Text that does not read as one word (an unclosed quote, say) is taken as
// typed.
std::string clean_path_answer(const std::string& typed, const std::string& home,
                              const std::function<bool(const std::string&)>& exists);

enum class Reply { yes, no, unclear };

// Reads the answer to a yes-or-no question: s, si, sí, y or yes mean yes and
// n or no mean no, in any case and with surrounding spaces ignored; anything
// else, the empty answer included, is unclear.
Reply yes_or_no(const std::string& answer);
