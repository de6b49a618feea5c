// The program's texts on Windows. They are UTF-8, which a file or a pipe
// gets byte for byte, for the program that reads it. A console would show
// those bytes in its own code page, which is seldom UTF-8 and is the
// caller's to choose; so a console gets the characters themselves, as
// UTF-16, which it shows whatever its code page.
#include "platform/platform.h"

#include <io.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The console that `stream` writes to; null for a file, a pipe, a device
// other than a console, or a stream with no handle at all.
HANDLE console_of(std::FILE* stream)
{
    const intptr_t value = _get_osfhandle(_fileno(stream));
    if (value == -1 || value == -2) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(value);
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

// The text as UTF-16, each line ending in CR LF, as a text stream would
// end it; a byte that is not UTF-8 becomes U+FFFD.
std::wstring console_characters(const std::string& text)
{
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    const int size = static_cast<int>(lines.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, wide.data(), length);
    return wide;
}

// A console may take fewer characters than it was given in one call.
bool write_console(HANDLE console, const std::wstring& text)
{
    constexpr std::size_t PIECE = 16 * 1024;
    std::size_t done = 0;
    while (done < text.size()) {
        const auto count = static_cast<DWORD>(std::min(PIECE, text.size() - done));
        DWORD written = 0;
        if (WriteConsoleW(console, text.data() + done, count, &written, nullptr) == 0) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

// What the stream holds goes out first, so that the lines keep their order.
bool write_text(std::FILE* stream, const std::string& text)
{
    const HANDLE console = console_of(stream);
    if (console == nullptr) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    }
    return std::fflush(stream) == 0 && write_console(console, console_characters(text));
}
