#include "log/log_format.h"

#include <cstring>

namespace vsn::log_format {
namespace {

constexpr char kNull[] = "(null)";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// A code unit of the platform's text (a sensor's name, vendor or model) as the byte a line holds:
// a printable Latin-1 character as itself; a control character (C0, DEL, C1), which would break
// the line or reach the host's terminal as a command, and any unit above 0xFF as '?'.
constexpr char PlatformTextByte(std::uint16_t unit) noexcept {
    const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    return control || unit > 0xFF ? '?' : static_cast<char>(unit);
}

// Appends to a fixed buffer, silently dropping what does not fit.
class Writer {
public:
    Writer(char* out, std::size_t capacity) noexcept : out_(out), end_(out + capacity - 1), at_(out) {}

    bool full() const noexcept { return at_ == end_; }

    void Put(char c) noexcept {
        if (at_ != end_) *at_++ = c;
    }

    std::size_t room() const noexcept { return static_cast<std::size_t>(end_ - at_); }

    void Put(const char* text, std::size_t length) noexcept {
        if (length > room()) length = room();
        std::memcpy(at_, text, length);
        at_ += length;
    }

    // The library's own texts and the system's status texts, as they are (a status text keeps
    // its inner line breaks). Reads no further than what still fits, so a text far longer than
    // the line costs no more than one that fills it.
    void PutNarrow(const char* text) noexcept {
        if (text == nullptr) return Put(kNull, sizeof kNull - 1);
        const void* terminator = std::memchr(text, '\0', room());
        Put(text,
            terminator != nullptr ? static_cast<std::size_t>(static_cast<const char*>(terminator) - text) : room());
    }

    // The platform's text, unit by unit through PlatformTextByte. The length that fits is found
    // first, so the conversion is a loop of known count.
    void PutWide(const WCHAR* text) noexcept {
        if (text == nullptr) return Put(kNull, sizeof kNull - 1);
        const std::size_t limit = room();
        std::size_t length = 0;
        while (length < limit && text[length] != 0) ++length;
        for (std::size_t i = 0; i < length; ++i) at_[i] = PlatformTextByte(static_cast<std::uint16_t>(text[i]));
        at_ += length;
    }

    void PutDecimal(std::uint32_t bits) noexcept {
        const auto value = static_cast<std::int32_t>(bits);
        std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
        char digits[11];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) Put('-');
        while (n != 0) Put(digits[--n]);
    }

    void PutHex(std::uint32_t value) noexcept {
        char digits[8];
        std::size_t n = 0;
        do {
            digits[n++] = kHexDigits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n != 0) Put(digits[--n]);
    }

    void PutPointer(const void* pointer) noexcept {
        auto value = reinterpret_cast<std::uintptr_t>(pointer);
        char digits[16];
        for (int i = 15; i >= 0; --i) {
            digits[i] = kHexDigits[value & 0xF];
            value >>= 4;
        }
        Put(digits, sizeof digits);
    }

    std::size_t Finish() noexcept {
        *at_ = '\0';
        return static_cast<std::size_t>(at_ - out_);
    }

private:
    char* out_;
    char* end_;
    char* at_;
};

}  // namespace

std::size_t FormatInto(char* out, std::size_t capacity, const char* format, const Arg* args,
                       std::size_t count) noexcept {
    if (capacity == 0) return 0;
    Writer writer(out, capacity);
    std::size_t next = 0;
    const char* literal = format;
    // The formats were checked when compiled: every '%' starts one of the five conversions.
    for (const char* percent = std::strchr(literal, '%'); percent != nullptr; percent = std::strchr(literal, '%')) {
        writer.Put(literal, static_cast<std::size_t>(percent - literal));
        if (writer.full()) return writer.Finish();
        // A conversion without its argument is skipped.
        const Arg* arg = next < count ? &args[next++] : nullptr;
        const char* at = percent + 1;
        if (*at == '0') at += 2;  // "%0lX"
        if (arg != nullptr) {
            switch (arg->kind) {
                case ArgKind::Narrow: writer.PutNarrow(static_cast<const char*>(arg->pointer)); break;
                case ArgKind::Wide: writer.PutWide(static_cast<const WCHAR*>(arg->pointer)); break;
                case ArgKind::Int32:
                    if (*at == 'X') writer.PutHex(arg->number);
                    else writer.PutDecimal(arg->number);
                    break;
                case ArgKind::Pointer: writer.PutPointer(arg->pointer); break;
            }
        }
        literal = at + 1;
    }
    writer.Put(literal, std::strlen(literal));
    return writer.Finish();
}

}  // namespace vsn::log_format
