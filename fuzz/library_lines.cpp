#include "library_lines.h"

#include <algorithm>

namespace vsn::fuzz {
namespace {

constexpr std::size_t kLongestLine = 1023;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// The length of the run of `accept` characters at the start of `text`, up to `most`.
template <typename Accept>
std::size_t Run(std::string_view text, std::size_t most, Accept accept) {
    std::size_t n = 0;
    while (n < text.size() && n < most && accept(text[n])) ++n;
    return n;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

// A status text is the "%s" that ends a failure line, after its colon.
bool IsStatusText(std::string_view format, std::size_t conversion) {
    return format[conversion + 1] == 's' && conversion + 2 == format.size() &&
           format.substr(0, conversion).ends_with(": ");
}

// `cut`: the line was cut at its buffer's end, so running out of line anywhere fits. `plain`:
// a text holds no control character, but a status text.
bool Fits(std::string_view line, std::string_view format, bool cut, bool plain) {
    std::size_t at = 0;
    std::size_t f = 0;
    while (f < format.size()) {
        if (at == line.size() && cut) return true;
        if (format[f] != '%') {
            if (at == line.size() || line[at] != format[f]) return false;
            ++at;
            ++f;
            continue;
        }
        const std::string_view rest = line.substr(at);
        const char conversion = format[f + 1];
        if (conversion == 's' || conversion == 'S') {
            // The text is at most `longest` characters: up to its first control character, if
            // it may hold none.
            std::size_t longest = rest.size();
            if (plain && !IsStatusText(format, f))
                longest = static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), IsControl) - rest.begin());
            const bool runsToTheEnd = cut && longest == rest.size();
            const std::string_view after = format.substr(f + 2);
            if (after.empty()) return longest == rest.size();
            if (after[0] == '%') {
                for (std::size_t n = 0; n <= longest; ++n)
                    if (Fits(rest.substr(n), after, cut, plain)) return true;
                return runsToTheEnd;
            }
            // Only where the literal after the text starts can the text end.
            for (std::size_t n = rest.find(after[0]); n <= longest; n = rest.find(after[0], n + 1))
                if (Fits(rest.substr(n), after, cut, plain)) return true;
            return runsToTheEnd;
        }
        std::size_t n = 0;
        if (conversion == 'd') {
            const std::size_t sign = !rest.empty() && rest[0] == '-' ? 1 : 0;
            const std::size_t digits = Run(rest.substr(sign), 10, IsDigit);
            if (sign + digits == rest.size() && cut) return true;
            if (digits == 0 || (digits > 1 && rest[sign] == '0') || (sign == 1 && rest[1] == '0')) return false;
            n = sign + digits;
            f += 2;
        } else if (conversion == 'p') {
            n = Run(rest, 16, IsUpperHex);
            if (n == rest.size() && cut) return true;
            if (n != 16) return false;
            f += 2;
        } else {  // "%0lX"
            n = Run(rest, 8, IsUpperHex);
            if (n == rest.size() && cut) return true;
            if (n == 0 || (n > 1 && rest[0] == '0')) return false;
            f += 4;
        }
        at += n;
    }
    return at == line.size();
}

}  // namespace

bool LineFitsFormat(std::string_view line, std::string_view format) {
    return Fits(line, format, line.size() == kLongestLine, false);
}

bool IsLibraryLine(std::string_view line) {
    for (const char* format : kLibraryLineFormats)
        if (Fits(line, format, line.size() == kLongestLine, true)) return true;
    return false;
}

}  // namespace vsn::fuzz
