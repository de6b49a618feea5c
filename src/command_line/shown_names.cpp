#include "shown_names.h"

#include <algorithm>
#include <cstdio>

namespace {

bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A control character inside $'...': its C escape, or its octal code.
std::string escaped(char c)
{
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
        return octal;
    }
    }
}

bool has_control(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), is_control);
}

// Runs of plain characters go between single quotes (a quote among them as
// \'), runs of control characters into $'...'.
std::string shell_quoted(const std::string& name)
{
    std::string text;
    std::size_t at = 0;
    while (at < name.size()) {
        const bool control = is_control(name[at]);
        std::string run;
        for (; at < name.size() && is_control(name[at]) == control; ++at) {
            run += control ? escaped(name[at]) : name[at] == '\'' ? "'\\''" : std::string(1, name[at]);
        }
        text += (control ? "$'" : "'") + run + "'";
    }
    return text;
}

}  // namespace

std::string shown_name(const std::string& name)
{
    return has_control(name) ? shell_quoted(name) : name;
}

std::string quoted_name(const std::string& name)
{
    return has_control(name) ? shell_quoted(name) : "'" + name + "'";
}
