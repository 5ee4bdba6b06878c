// The library's own line formatter: the five conversions its log lines use, checked against
// the argument types when the call is compiled, written into a caller's buffer without
// allocating. Used by LogLine and by HResultText's fallback texts, so a line is byte-identical
// on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vsn/platform.h"

namespace vsn {
namespace log_format {

// What a conversion consumes. "%s" narrow string (the library's own text or a text argument's,
// written as it is), "%S" UTF-16 string (text from the platform, written with each control
// character and each unit above 0xFF as '?'), "%d" and "%0lX" a 32-bit integer, "%p" a pointer.
enum class ArgKind : std::uint8_t { Narrow, Wide, Int32, Pointer };

struct Arg {
    ArgKind kind;
    std::uint32_t number;  // Int32
    const void* pointer;   // Narrow, Wide, Pointer
};

// Formats `format` with `args` into `out`, cutting the text at capacity - 1 characters; the
// result is always zero-terminated. Returns the length written.
std::size_t FormatInto(char* out, std::size_t capacity, const char* format, const Arg* args,
                       std::size_t count) noexcept;

// A text argument of "%s": a type that holds a narrow text and hands it out, or null, through a
// noexcept NarrowText(const T&) of its own namespace (found by argument-dependent lookup).
template <typename T>
concept TextArgument = std::is_same_v<decltype(NarrowText(std::declval<const T&>())), const char*> &&
    noexcept(NarrowText(std::declval<const T&>()));

template <typename T>
inline constexpr bool kIsNarrowString = std::is_same_v<T, const char*> || std::is_same_v<T, char*> || TextArgument<T>;

template <typename T>
inline constexpr bool kIsWideString = std::is_same_v<T, const WCHAR*> || std::is_same_v<T, WCHAR*>;

template <typename T>
inline constexpr bool kIsInt32 = (std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool> &&
                                 sizeof(T) == 4;

template <typename T>
inline constexpr bool kIsPointer = std::is_pointer_v<T> && !kIsNarrowString<T> && !kIsWideString<T>;

template <typename T>
consteval ArgKind KindOf() {
    using U = std::decay_t<T>;
    static_assert(kIsNarrowString<U> || kIsWideString<U> || kIsInt32<U> || kIsPointer<U>,
                  "a log argument is a narrow or wide string, a 32-bit integer or a pointer");
    if constexpr (kIsNarrowString<U>) return ArgKind::Narrow;
    else if constexpr (kIsWideString<U>) return ArgKind::Wide;
    else if constexpr (kIsInt32<U>) return ArgKind::Int32;
    else return ArgKind::Pointer;
}

// Reached only when a format does not fit its arguments; being non-constexpr, it turns the
// mismatch into a compile error at the call site.
void FormatDoesNotMatchArguments(const char* why);

// The conversions in the order they appear; the format text is checked for nothing else but
// that every '%' starts one of them.
consteval bool CheckFormat(std::string_view format, const ArgKind* kinds, std::size_t count) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::string_view rest = format.substr(i + 1);
        ArgKind wanted{};
        if (rest.starts_with("0lX")) {
            wanted = ArgKind::Int32;
            i += 3;
        } else if (!rest.empty() && (rest[0] == 's' || rest[0] == 'S' || rest[0] == 'd' || rest[0] == 'p')) {
            wanted = rest[0] == 's'   ? ArgKind::Narrow
                     : rest[0] == 'S' ? ArgKind::Wide
                     : rest[0] == 'd' ? ArgKind::Int32
                                      : ArgKind::Pointer;
            i += 1;
        } else {
            FormatDoesNotMatchArguments("unsupported conversion");
        }
        if (used == count) FormatDoesNotMatchArguments("more conversions than arguments");
        if (kinds[used] != wanted) FormatDoesNotMatchArguments("argument type does not fit its conversion");
        ++used;
    }
    if (used != count) FormatDoesNotMatchArguments("more arguments than conversions");
    return true;
}

// A format string literal checked at compile time against the argument types.
template <typename... Args>
class Format {
public:
    consteval Format(const char* text) : text_(text) {
        constexpr ArgKind kinds[sizeof...(Args) + 1] = {KindOf<Args>()..., ArgKind::Narrow};
        CheckFormat(text, kinds, sizeof...(Args));
    }
    constexpr const char* text() const noexcept { return text_; }

private:
    const char* text_;
};

template <typename T>
Arg MakeArg(const T& value) noexcept {
    constexpr ArgKind kind = KindOf<T>();
    if constexpr (kind == ArgKind::Narrow && TextArgument<T>) return {kind, 0, NarrowText(value)};
    else if constexpr (kind == ArgKind::Narrow) return {kind, 0, value};
    else if constexpr (kind == ArgKind::Wide) return {kind, 0, value};
    else if constexpr (kind == ArgKind::Int32 && std::is_enum_v<T>) {
        // Read as bits: a platform may pass a number the enumeration does not name.
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return {kind, bits, nullptr};
    } else if constexpr (kind == ArgKind::Int32) return {kind, static_cast<std::uint32_t>(value), nullptr};
    else return {kind, 0, static_cast<const void*>(value)};
}

template <typename... Args>
std::size_t FormatText(char* out, std::size_t capacity, Format<std::type_identity_t<Args>...> format,
                       const Args&... args) noexcept {
    const Arg packed[sizeof...(Args) + 1] = {MakeArg(args)..., Arg{}};
    return FormatInto(out, capacity, format.text(), packed, sizeof...(Args));
}

}  // namespace log_format
}  // namespace vsn
