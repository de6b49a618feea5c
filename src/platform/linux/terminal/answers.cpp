#include "answers.h"

#include <cstring>

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads `typed` as one shell word: single quotes keep everything, double
// quotes keep everything but a backslash before " \ $ or `, and outside
// quotes a backslash keeps the next character. Unquoted blanks stay, since
// a name with spaces is still one name here. False for an unclosed quote or
// a backslash at the very end.
bool read_word(const std::string& typed, std::string& word)
{
    word.clear();
    char quote = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\\') {
            if (++i == typed.size()) {
                return false;
            }
            if (quote == '"' && std::strchr("\"\\$`", typed[i]) == nullptr) {
                word += '\\';
            }
            word += typed[i];
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            word += c;
        }
    }
    return quote == 0;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A file manager may paste file:///folder/my%20log.txt; the path is what
// follows the host (empty or localhost), with %XX escapes decoded.
bool from_file_address(std::string& path)
{
    std::size_t start = 0;
    for (const char* prefix : {"file://localhost/", "file:///"}) {
        const std::size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) == 0) {
            start = length - 1;
            break;
        }
    }
    if (start == 0) {
        return false;
    }
    std::string decoded;
    for (std::size_t i = start; i < path.size(); ++i) {
        const int high = i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? hex_value(path[i + 2]) : -1;
        if (path[i] == '%' && high >= 0 && low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    path = decoded;
    return true;
}

// The path one word means, or false when `typed` is not one word.
bool decode(const std::string& typed, const std::string& home, std::string& path)
{
    if (!read_word(typed, path)) {
        return false;
    }
    const bool tilde = !typed.empty() && typed[0] == '~' && (typed.size() == 1 || typed[1] == '/');
    if (tilde && !home.empty()) {
        path.replace(0, 1, home);
    } else {
        from_file_address(path);
    }
    return true;
}

// `typed` without the blanks at its end; a blank escaped with a backslash
// is part of the name and stays.
std::string without_trailing_blanks(const std::string& typed)
{
    std::size_t end = typed.size();
    while (end > 0 && is_blank(typed[end - 1])) {
        std::size_t backslashes = 0;
        while (backslashes < end - 1 && typed[end - 2 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 1) {
            break;
        }
        --end;
    }
    return typed.substr(0, end);
}

std::string lower_ascii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin])) {
        ++begin;
    }
    while (end > begin && is_blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string clean_path_answer(const std::string& typed, const std::string& home,
                              const std::function<bool(const std::string&)>& exists)
{
    std::string path;
    if (decode(typed, home, path) && exists(path)) {
        return path;
    }
    if (exists(typed)) {
        return typed;  // a name that really holds quotes or backslashes
    }
    const std::string shorter = without_trailing_blanks(typed);
    if (decode(shorter, home, path)) {
        return path;
    }
    return shorter;
}

Reply yes_or_no(const std::string& answer)
{
    // Only ASCII letters change case here; the accented capital of "SÍ" is
    // its own byte pair.
    const std::string word = lower_ascii(trimmed(answer));
    for (const char* yes : {"s", "si", "sí", "sÍ", "y", "yes"}) {
        if (word == yes) {
            return Reply::yes;
        }
    }
    if (word == "n" || word == "no") {
        return Reply::no;
    }
    return Reply::unclear;
}
