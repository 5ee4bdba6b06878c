#include "log/log_format.h"

#include "log/status_text.h"

namespace vsn::log_format {
namespace {

constexpr char kNull[] = "(null)";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends to a fixed buffer, silently dropping what does not fit.
class Writer {
public:
    Writer(char* out, std::size_t capacity) noexcept : out_(out), end_(out + capacity - 1), at_(out) {}

    bool full() const noexcept { return at_ == end_; }

    void Put(char c) noexcept {
        if (at_ != end_) *at_++ = c;
    }

    void Put(const char* text, std::size_t length) noexcept {
        const std::size_t room = static_cast<std::size_t>(end_ - at_);
        if (length > room) length = room;
        for (std::size_t i = 0; i < length; ++i) at_[i] = text[i];
        at_ += length;
    }

    void PutNarrow(const char* text) noexcept {
        if (text == nullptr) return Put(kNull, sizeof kNull - 1);
        while (*text != '\0' && at_ != end_) *at_++ = *text++;
    }

    // Code units up to 0xFF become the byte of the same value; any other is written as '?'.
    void PutWide(const WCHAR* text) noexcept {
        if (text == nullptr) return Put(kNull, sizeof kNull - 1);
        for (; *text != 0 && at_ != end_; ++text) {
            const auto unit = static_cast<std::uint16_t>(*text);
            *at_++ = unit <= 0xFF ? static_cast<char>(unit) : '?';
        }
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

const char* NarrowText(const StatusText& text) noexcept { return text.get(); }

std::size_t FormatInto(char* out, std::size_t capacity, const char* format, const Arg* args,
                       std::size_t count) noexcept {
    if (capacity == 0) return 0;
    Writer writer(out, capacity);
    std::size_t next = 0;
    const char* literal = format;
    const char* at = format;
    for (; *at != '\0' && !writer.full(); ++at) {
        if (*at != '%') continue;
        writer.Put(literal, static_cast<std::size_t>(at - literal));
        // The formats were checked when compiled; a conversion without its argument is skipped.
        const Arg* arg = next < count ? &args[next++] : nullptr;
        ++at;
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
    if (!writer.full()) {
        while (*at != '\0') ++at;
        writer.Put(literal, static_cast<std::size_t>(at - literal));
    }
    return writer.Finish();
}

}  // namespace vsn::log_format
