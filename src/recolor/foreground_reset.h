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

class ForegroundResetFinder {
public:
    // One past the final 'm' of the first sequence in data[from, size) that
    // leaves the foreground at the default colour, or npos when no such
    // sequence ends there. A sequence may have begun in the bytes given
    // before: what was read of it is carried to the next call.
    std::size_t find(const char* data, std::size_t size, std::size_t from)
    {
        std::size_t at = from;
        while (at < size) {
            if (stage_ == Stage::text) {
                const void* escape = std::memchr(data + at, ESCAPE, size - at);
                if (escape == nullptr) {
                    return std::string::npos;
                }
                at = static_cast<std::size_t>(static_cast<const char*>(escape) - data) + 1;
                stage_ = Stage::escape;
                continue;
            }
            const char byte = data[at++];
            if (stage_ == Stage::escape) {
                begin_after_escape(byte);
            } else if (take_parameter(byte) && fore_ == Fore::reset) {
                return at;
            }
        }
        return std::string::npos;
    }

    // Drops a sequence begun: at the start of a line, and for a byte that
    // stands between two pieces without being handed to find().
    void interrupt() { stage_ = Stage::text; }

private:
    static constexpr char ESCAPE = '\x1b';
    static constexpr unsigned LARGE = 10000;  // numbers stop growing here: none that matter is as large

    enum class Stage { text, escape, parameters };
    enum class Fore { unchanged, reset, set };

    void begin_after_escape(char byte)
    {
        if (byte == '[') {
            stage_ = Stage::parameters;
            length_ = 0;
            number_ = 0;
            numbers_ = 0;
            colour_fields_ = 0;
            mode_next_ = false;
            fore_ = Fore::unchanged;
        } else if (byte != ESCAPE) {
            stage_ = Stage::text;
        }
    }

    // Reads one byte of a parameter list. True when it is the final 'm'.
    bool take_parameter(char byte)
    {
        if (byte == 'm') {
            stage_ = Stage::text;
            end_field();
            return true;
        }
        const bool listed = (byte >= '0' && byte <= '9') || byte == ';' || byte == ':';
        if (!listed || length_ == MAX_SGR_PARAMETERS) {
            stage_ = byte == ESCAPE ? Stage::escape : Stage::text;  // not an SGR sequence after all
            return false;
        }
        ++length_;
        if (byte == ';') {
            end_field();
        } else if (byte == ':') {
            end_number();
        } else {
            const unsigned digit = static_cast<unsigned>(byte - '0');
            number_ = number_ >= LARGE ? LARGE : number_ * 10 + digit;
        }
        return false;
    }

    void end_number()
    {
        if (numbers_ == 0) {
            code_ = number_;
        } else if (numbers_ == 1) {
            second_ = number_;
        }
        ++numbers_;
        number_ = 0;
    }

    // A field is complete: what it does to the foreground.
    void end_field()
    {
        end_number();
        const bool subfields = numbers_ > 1;
        numbers_ = 0;
        if (colour_fields_ > 0) {  // a value of a colour given in fields of its own
            if (--colour_fields_ == 0 && colour_is_fore_) {
                fore_ = Fore::set;
            }
            return;
        }
        if (mode_next_) {  // how that colour is given: 5 an index, 2 red, green, blue
            mode_next_ = false;
            colour_fields_ = code_ == 5 ? 1 : code_ == 2 ? 3 : 0;
            return;
        }
        if (code_ == 0 || code_ == 39) {
            fore_ = Fore::reset;
        } else if ((code_ >= 30 && code_ <= 37) || (code_ >= 90 && code_ <= 97)) {
            fore_ = Fore::set;
        } else if (code_ == 38 && subfields) {
            fore_ = second_ == 5 || second_ == 2 ? Fore::set : fore_;
        } else if ((code_ == 38 || code_ == 48 || code_ == 58) && !subfields) {
            mode_next_ = true;
            colour_is_fore_ = code_ == 38;
        }
    }

    Stage stage_ = Stage::text;
    std::size_t length_ = 0;     // bytes of the parameter list so far
    unsigned number_ = 0;        // the number being read
    unsigned numbers_ = 0;       // numbers of the field completed so far
    unsigned code_ = 0;          // the field's first number
    unsigned second_ = 0;        // the number behind its first ':'
    unsigned colour_fields_ = 0; // colour values still to come in fields of their own
    bool mode_next_ = false;     // the next field says how a colour is given
    bool colour_is_fore_ = false;
    Fore fore_ = Fore::unchanged;
};
