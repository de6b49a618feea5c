#include "reference.h"

#include <cstring>

namespace reference {

namespace {

const std::string RESET{"\x1b[0m"};
const std::string WHITE{"\x1b[37m"};

// A NUL-terminated string ends at its first NUL.
void trace_string(std::vector<std::string>& trace, const std::string& text)
{
    trace.emplace_back(text.c_str(), std::strlen(text.c_str()));
}

// Text mode, one byte at a time: CR LF reads as LF, Ctrl-Z ends the file.
std::string text_mode_read(const std::string& source)
{
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char byte = source[i];
        if (byte == '\x1a') {
            break;
        }
        if (byte == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
            continue;
        }
        text += byte;
    }
    return text;
}

}  // namespace

void recolor_line(std::string& line, std::vector<std::string>& trace)
{
    std::size_t p = line.find(RESET, 0);
    while (p != std::string::npos) {
        trace_string(trace, line);
        trace_string(trace, "\n");
        line.insert(p + 4, WHITE);
        trace_string(trace, line);
        trace_string(trace, "\n");
        trace_string(trace, "\n");
        p = line.find(RESET, p + 1);
    }
}

namespace {

constexpr std::size_t LONGEST_LIST = 256;  // longer parameter lists are malformed

// A number of a parameter list; empty reads as 0. Numbers of more than four
// digits (leading zeros aside) mean nothing here: -1.
int number_of(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    if (digits.size() - first > 4) {
        return -1;
    }
    return std::stoi(digits.substr(first));
}

// Splits at every `separator`: "a;;b" gives "a", "", "b"; "" gives one "".
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces{""};
    for (const char byte : text) {
        if (byte == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += byte;
        }
    }
    return pieces;
}

// Whether the parameter list leaves the foreground at the default colour.
bool resets_foreground(const std::string& list)
{
    std::vector<std::vector<int>> fields;
    for (const std::string& field : split(list, ';')) {
        std::vector<int> numbers;
        for (const std::string& digits : split(field, ':')) {
            numbers.push_back(number_of(digits));
        }
        fields.push_back(numbers);
    }
    enum { UNCHANGED, DEFAULT, SET } foreground = UNCHANGED;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int code = fields[i][0];
        const bool one_number = fields[i].size() == 1;
        if (code == 0 || code == 39) {
            foreground = DEFAULT;
        } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
            foreground = SET;
        } else if (code == 38 && !one_number) {
            if (fields[i][1] == 5 || fields[i][1] == 2) {
                foreground = SET;
            }
        } else if ((code == 38 || code == 48 || code == 58) && one_number) {
            if (i + 1 == fields.size()) {
                break;  // no colour follows
            }
            const int mode = fields[i + 1][0];
            const std::size_t values = mode == 5 ? 1 : mode == 2 ? 3 : 0;
            if (values > 0 && code == 38 && i + 1 + values < fields.size()) {
                foreground = SET;
            }
            i += 1 + values;  // the mode and the values are no fields of their own
        }
    }
    return foreground == DEFAULT;
}

// When an SGR sequence that leaves the foreground at the default colour
// starts at `at`, one past its end; otherwise npos.
std::size_t foreground_reset_end(const std::string& line, std::size_t at)
{
    if (line.compare(at, 2, "\x1b[") != 0) {
        return std::string::npos;
    }
    const std::size_t final = line.find_first_not_of("0123456789;:", at + 2);
    if (final == std::string::npos || line[final] != 'm' || final - (at + 2) > LONGEST_LIST) {
        return std::string::npos;
    }
    return resets_foreground(line.substr(at + 2, final - (at + 2))) ? final + 1 : std::string::npos;
}

}  // namespace

void recolor_line_all_resets(std::string& line, std::vector<std::string>& trace)
{
    for (std::size_t p = line.find('\x1b'); p != std::string::npos; p = line.find('\x1b', p + 1)) {
        const std::size_t end = foreground_reset_end(line, p);
        if (end == std::string::npos) {
            continue;
        }
        trace_string(trace, line);
        trace_string(trace, "\n");
        line.insert(end, WHITE);
        trace_string(trace, line);
        trace_string(trace, "\n");
        trace_string(trace, "\n");
    }
}

namespace {

// Each line of the log read in text mode, recoloured by `recolor`, behind a
// white code and before CR LF.
template <typename Recolor>
std::string convert_lines(const std::string& source, Recolor recolor)
{
    const std::string text = text_mode_read(source);
    std::string output;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        recolor(line);
        output += WHITE + line + "\r\n";
        if (lf == std::string::npos) {
            return output;
        }
        start = lf + 1;
    }
}

}  // namespace

std::string convert(const std::string& source, std::vector<std::string>& trace)
{
    return convert_lines(source, [&trace](std::string& line) { recolor_line(line, trace); });
}

std::string convert(const std::string& source)
{
    return convert_lines(source, [](std::string& line) {
        std::string result;
        std::size_t copied = 0;
        for (std::size_t p = line.find(RESET); p != std::string::npos; p = line.find(RESET, copied)) {
            const std::size_t end = p + RESET.size();
            result += line.substr(copied, end - copied);
            result += WHITE;
            copied = end;
        }
        line = result + line.substr(copied);
    });
}

}  // namespace reference

namespace reference {

std::string convert_all_resets(const std::string& source, std::vector<std::string>& trace)
{
    return convert_lines(source,
                         [&trace](std::string& line) { recolor_line_all_resets(line, trace); });
}

std::string convert_all_resets(const std::string& source)
{
    return convert_lines(source, [](std::string& line) {
        std::string result;
        for (std::size_t p = 0; p < line.size(); ++p) {
            result += line[p];
            if (line[p] != '\x1b') {
                continue;
            }
            const std::size_t end = foreground_reset_end(line, p);
            if (end != std::string::npos) {
                result += line.substr(p + 1, end - p - 1) + WHITE;
                p = end - 1;
            }
        }
        line = result;
    });
}

}  // namespace reference
