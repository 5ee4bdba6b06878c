/*
 * Formats numbers through std::to_chars, which ignores the locale and writes into memory the
 * caller provides. WriteFixed does the conversion; AppendFixed runs it on a stack buffer and adds
 * the padding.
 */
#include "demo/view/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vsn::demo {

namespace {

// Copies no terminating null; returning `first` is the same "does not fit" answer that WriteFixed
// gives.
char* WriteWord(char* first, char* last, const char* word) {
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(last - first) < length) return first;
    std::memcpy(first, word, length);
    return first + length;
}

bool AllZero(const char* first, const char* last) {
    for (; first != last; ++first)
        if (*first != '0' && *first != '.') return false;
    return true;
}

}  // namespace

char* WriteFixed(char* first, char* last, double value, int decimals, bool plus) {
    if (decimals < 0) decimals = 0;
    // The cap keeps kFixedNumberChars sufficient: the largest double has 309 digits before the
    // point, so sign, point and 9 decimals make 320.
    if (decimals > 9) decimals = 9;
    if (std::isnan(value)) return WriteWord(first, last, "nan");
    if (std::isinf(value)) return WriteWord(first, last, value < 0 ? "-inf" : (plus ? "+inf" : "inf"));
    // Runs at most twice: -0.0004 with 3 decimals first gives "-0.000", then 0.0 is written over
    // it as "0.000", or "+0.000" with `plus`.
    for (;;) {
        char* out = first;
        if (plus && !std::signbit(value)) {
            if (out == last) return first;
            *out++ = '+';
        }
        const auto [end, failed] = std::to_chars(out, last, value, std::chars_format::fixed, decimals);
        if (failed != std::errc()) return first;
        // A negative value too small for the decimals asked is written as zero, without "-".
        if (*out != '-' || !AllZero(out + 1, end)) return end;
        value = 0.0;
    }
}

void AppendFixed(std::string& out, double value, int decimals, bool plus, std::size_t width) {
    char text[kFixedNumberChars];
    const char* end = WriteFixed(text, text + sizeof text, value, decimals, plus);
    const auto length = static_cast<std::size_t>(end - text);
    // Text longer than `width` skips the padding, as the unsigned difference would wrap.
    if (length < width) out.append(width - length, ' ');
    out.append(text, length);
}

std::string CountOf(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace vsn::demo
