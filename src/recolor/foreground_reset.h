// Finding the SGR sequences that leave the foreground at the default colour:
// shared by the recolouring of a whole line and the conversion of a line as
// it streams past, which hands the line over a piece at a time.
//
// An SGR sequence is ESC [, a parameter list of digits, ';' and ':', and a
// final 'm'. Any other byte in its place (a private marker such as '?' or
// '>', an intermediate byte, another final byte, a line end) makes it
// something else, which is left alone. The list is read left to right, as a
// terminal reads it:
//   - fields are separated by ';'; a field's first number (empty counts as 0)
//     names it, and numbers behind ':' in it belong to it;
//   - 0 (so also an empty list or an empty field) and 39 put the foreground
//     back at the default; 30-37 and 90-97 set it;
//   - 38 sets it with a colour that follows: "38:5:N" and "38:2:..." in one
//     field, or "38;5;N" and "38;2;R;G;B" in the fields that follow, which
//     are colour values and nothing else; so are those behind 48 and 58 (the
//     background and underline colours). A colour whose fields are cut short
//     by the end of the list sets nothing.
// A parameter list longer than MAX_SGR_PARAMETERS bytes counts as malformed,
// however it ends: no sequence spans more than that plus three bytes, so a
// stray ESC[ followed by a run of digits cannot turn text far away into a
// reset. A sequence begun is carried from one piece to the next as a few
// numbers, never as its bytes, and every byte is read once.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// The longest parameter list read, in bytes between "ESC[" and "m". A real
// one is a few dozen bytes at most; a longer one is noise.
inline constexpr std::size_t MAX_SGR_PARAMETERS = 256;

// The shortest sequence that resets the foreground: ESC [ m.
inline constexpr std::size_t SHORTEST_FOREGROUND_RESET = 3;

inline constexpr char SGR_ESCAPE = '\x1b';

// Numbers in a parameter list stop growing here: none that matters is as large.
inline constexpr unsigned SGR_NUMBER_LIMIT = 10000;

enum class ScanStage { text, escape, parameters };
enum class ForegroundEffect { unchanged, reset, set };

// How far the scan has read: outside any sequence, just past an ESC, or in a
// parameter list, with what the list has done to the foreground so far.
struct ForegroundScan {
    ScanStage stage = ScanStage::text;
    std::size_t length = 0;       // bytes of the parameter list so far
    unsigned number = 0;          // the number being read
    unsigned numbers = 0;         // numbers of the field completed so far
    unsigned code = 0;            // the field's first number
    unsigned second = 0;          // the number behind its first ':'
    unsigned colour_fields = 0;   // colour values still to come in fields of their own
    bool mode_next = false;       // the next field says how a colour is given
    bool colour_is_fore = false;
    ForegroundEffect fore = ForegroundEffect::unchanged;
};

// Drops a sequence begun: at the start of a line, and for a byte that
// stands between two pieces without being handed to find_foreground_reset().
inline void interrupt_scan(ForegroundScan& scan)
{
    scan.stage = ScanStage::text;
}

inline void scan_after_escape(ForegroundScan& scan, char byte)
{
    if (byte == '[') {
        scan.stage = ScanStage::parameters;
        scan.length = 0;
        scan.number = 0;
        scan.numbers = 0;
        scan.colour_fields = 0;
        scan.mode_next = false;
        scan.fore = ForegroundEffect::unchanged;
    } else if (byte != SGR_ESCAPE) {
        scan.stage = ScanStage::text;
    }
}

inline void end_scan_number(ForegroundScan& scan)
{
    if (scan.numbers == 0) {
        scan.code = scan.number;
    } else if (scan.numbers == 1) {
        scan.second = scan.number;
    }
    ++scan.numbers;
    scan.number = 0;
}

// A field is complete: what it does to the foreground.
inline void end_scan_field(ForegroundScan& scan)
{
    end_scan_number(scan);
    const bool subfields = scan.numbers > 1;
    scan.numbers = 0;
    if (scan.colour_fields > 0) {  // a value of a colour given in fields of its own
        if (--scan.colour_fields == 0 && scan.colour_is_fore) {
            scan.fore = ForegroundEffect::set;
        }
        return;
    }
    if (scan.mode_next) {  // how that colour is given: 5 an index, 2 red, green, blue
        scan.mode_next = false;
        scan.colour_fields = scan.code == 5 ? 1 : scan.code == 2 ? 3 : 0;
        return;
    }
    const unsigned code = scan.code;
    if (code == 0 || code == 39) {
        scan.fore = ForegroundEffect::reset;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        scan.fore = ForegroundEffect::set;
    } else if (code == 38 && subfields) {
        scan.fore = scan.second == 5 || scan.second == 2 ? ForegroundEffect::set : scan.fore;
    } else if ((code == 38 || code == 48 || code == 58) && !subfields) {
        scan.mode_next = true;
        scan.colour_is_fore = code == 38;
    }
}

// Reads one byte of a parameter list. True when it is the final 'm'.
inline bool scan_parameter(ForegroundScan& scan, char byte)
{
    if (byte == 'm') {
        scan.stage = ScanStage::text;
        end_scan_field(scan);
        return true;
    }
    const bool listed = (byte >= '0' && byte <= '9') || byte == ';' || byte == ':';
    if (!listed || scan.length == MAX_SGR_PARAMETERS) {  // not an SGR sequence after all
        scan.stage = byte == SGR_ESCAPE ? ScanStage::escape : ScanStage::text;
        return false;
    }
    ++scan.length;
    if (byte == ';') {
        end_scan_field(scan);
    } else if (byte == ':') {
        end_scan_number(scan);
    } else {
        const unsigned digit = static_cast<unsigned>(byte - '0');
        scan.number = scan.number >= SGR_NUMBER_LIMIT ? SGR_NUMBER_LIMIT : scan.number * 10 + digit;
    }
    return false;
}

// One past the final 'm' of the first sequence in data[from, size) that
// leaves the foreground at the default colour, or npos when no such
// sequence ends there. A sequence may have begun in the bytes given
// before: what was read of it is carried in the scan to the next call.
inline std::size_t find_foreground_reset(ForegroundScan& scan, const char* data, std::size_t size,
                                         std::size_t from)
{
    std::size_t at = from;
    while (at < size) {
        if (scan.stage == ScanStage::text) {
            const void* escape = std::memchr(data + at, SGR_ESCAPE, size - at);
            if (escape == nullptr) {
                return std::string::npos;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(escape) - data) + 1;
            scan.stage = ScanStage::escape;
            continue;
        }
        const char byte = data[at++];
        if (scan.stage == ScanStage::escape) {
            scan_after_escape(scan, byte);
        } else if (scan_parameter(scan, byte) && scan.fore == ForegroundEffect::reset) {
            return at;
        }
    }
    return std::string::npos;
}
