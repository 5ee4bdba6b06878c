// Text from outside (a file's bytes, a typed line, an argument) as a line quotes it: NUL as \0
// and every other control character (below 0x20, and 0x7F) as \xHH, so that the line is whole,
// ends with its own line break and sends no sequence to a terminal. Every other byte, UTF-8
// included, stays as it is; a backslash too, so Windows paths read as typed.
//
// Shared by the simulator's trace reader and the demo. Threads: no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vsn::text {

// The longest escape of one byte, "\x1B".
inline constexpr std::size_t kMaxEscapeChars = 4;

// The byte as it is quoted, written to `out`; its length (1 to kMaxEscapeChars).
inline std::size_t EscapeByte(char byte, char* out) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code != 0x7F) {
        out[0] = byte;
        return 1;
    }
    out[0] = '\\';
    if (code == 0) {
        out[1] = '0';
        return 2;
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    out[1] = 'x';
    out[2] = kDigits[code >> 4];
    out[3] = kDigits[code & 0xF];
    return 4;
}

inline void AppendEscaped(std::string& out, std::string_view text) {
    char escape[kMaxEscapeChars];
    for (const char byte : text) out.append(escape, EscapeByte(byte, escape));
}

inline std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

// `text` escaped into `out`, `size` chars at most with the terminating null, cut before an
// escape that would not fit; allocates nothing. Returns the length written.
inline std::size_t WriteEscaped(std::string_view text, char* out, std::size_t size) {
    if (size == 0) return 0;
    std::size_t length = 0;
    char escape[kMaxEscapeChars];
    for (const char byte : text) {
        const std::size_t chars = EscapeByte(byte, escape);
        if (length + chars >= size) break;
        for (std::size_t index = 0; index < chars; ++index) out[length++] = escape[index];
    }
    out[length] = '\0';
    return length;
}

}  // namespace vsn::text
