// Every line format of the library through LogLine, with arguments drawn from the input:
// narrow and wide strings of any length and any code units (or null), any 32-bit numbers,
// any pointer values. Each line must arrive once, zero-terminated, at most 1023 characters
// long, and equal to what a plain rendering of the same conversions gives, cut at 1023.
#include <fuzzer/FuzzedDataProvider.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "library_lines.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace {

using namespace vsn::fuzz::line_args;
using WideString = std::basic_string<WCHAR>;

[[noreturn]] void Fail(const char* why, const std::string& expected, const char* got) {
    std::fprintf(stderr, "log line fuzzer: %s\n expected: %s\n got:      %s\n", why, expected.c_str(), got);
    std::abort();
}

// What the host's callback received, copied out while the buffer is still valid.
int g_deliveries = 0;
std::string g_delivered;
void Receive(const char* line) {
    ++g_deliveries;
    const void* terminator = std::memchr(line, '\0', vsn::kLineBufferSize);
    if (terminator == nullptr) Fail("a line without its terminator in the line buffer", "", "");
    g_delivered.assign(line, static_cast<const char*>(terminator));
}

// An argument as drawn from the input, kept alive for the call; `get` is what LogLine receives.
template <typename Kind>
struct Drawn;

template <>
struct Drawn<Narrow> {
    explicit Drawn(FuzzedDataProvider& data) : null(data.ConsumeIntegralInRange<int>(0, 15) == 0) {
        text = data.ConsumeRandomLengthString(2000);
    }
    Narrow get() const { return null ? nullptr : text.c_str(); }
    void Render(std::string& out) const { out += null ? "(null)" : text.c_str(); }
    bool null;
    std::string text;
};

template <>
struct Drawn<Wide> {
    explicit Drawn(FuzzedDataProvider& data) : null(data.ConsumeIntegralInRange<int>(0, 15) == 0) {
        const auto length = data.ConsumeIntegralInRange<std::size_t>(0, 2000);
        // Mostly units up to 0xFF, which are written as they are but for control characters,
        // some above, and an early terminator now and then.
        for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i)
            text.push_back(static_cast<WCHAR>(data.ConsumeBool() ? data.ConsumeIntegral<std::uint8_t>()
                                                                 : data.ConsumeIntegral<std::uint16_t>()));
    }
    Wide get() const { return null ? nullptr : text.c_str(); }
    void Render(std::string& out) const {
        if (null) {
            out += "(null)";
            return;
        }
        // The platform's text: C0, DEL, C1 and units above 0xFF are '?'.
        for (const WCHAR* unit = text.c_str(); *unit != 0; ++unit) {
            const auto code = static_cast<std::uint16_t>(*unit);
            const bool printable = (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
            out += printable ? static_cast<char>(code) : '?';
        }
    }
    bool null;
    WideString text;
};

template <>
struct Drawn<Int32> {
    explicit Drawn(FuzzedDataProvider& data) : value(data.ConsumeIntegral<std::int32_t>()) {}
    Int32 get() const { return value; }
    // "%d" and "%0lX" share the kind; which one the format has decides the rendering.
    void Render(std::string& out, bool hex) const {
        char text[16];
        if (hex) std::snprintf(text, sizeof text, "%" PRIX32, static_cast<std::uint32_t>(value));
        else std::snprintf(text, sizeof text, "%" PRId32, value);
        out += text;
    }
    std::int32_t value;
};

template <>
struct Drawn<Pointer> {
    explicit Drawn(FuzzedDataProvider& data) : value(data.ConsumeIntegral<std::uintptr_t>()) {}
    Pointer get() const { return reinterpret_cast<Pointer>(value); }
    void Render(std::string& out) const {
        char text[24];
        std::snprintf(text, sizeof text, "%016" PRIXPTR, value);
        out += text;
    }
    std::uintptr_t value;
};

template <typename Kind>
void RenderOne(const Drawn<Kind>& arg, std::string& out, const char* conversion) {
    if constexpr (std::is_same_v<Kind, Int32>) arg.Render(out, conversion[0] == '0');
    else arg.Render(out);
}

// The plain rendering: literal text as it is, each conversion replaced by its argument.
template <typename... Kinds>
std::string Render(const char* format, const std::tuple<Drawn<Kinds>...>& args) {
    std::vector<const char*> conversions;
    std::string out;
    const char* at = format;
    auto next = [&](auto& arg) {
        const char* percent = std::strchr(at, '%');
        out.append(at, percent);
        RenderOne(arg, out, percent + 1);
        at = percent + (percent[1] == '0' ? 4 : 2);
    };
    std::apply([&](const auto&... each) { (next(each), ...); }, args);
    out += at;
    if (out.size() > 1023) out.resize(1023);
    return out;
}

template <typename... Kinds>
void Exercise(vsn::log_format::Format<std::type_identity_t<Kinds>...> format, FuzzedDataProvider& data) {
    // Drawn in order of declaration: a braced list is evaluated left to right.
    const std::tuple<Drawn<Kinds>...> args{Drawn<Kinds>(data)...};
    const bool delivered = data.ConsumeIntegralInRange<int>(0, 7) != 0;
    vsn::SetLogCallback(delivered ? Receive : nullptr);
    g_deliveries = 0;
    std::apply([&](const auto&... each) { vsn::LogLine<Kinds...>(format, each.get()...); }, args);
    if (!delivered) {
        if (g_deliveries != 0) Fail("a line delivered with no callback installed", "", "");
        return;
    }
    if (g_deliveries != 1) Fail("not exactly one delivery", "", "");
    const std::string expected = Render(format.text(), args);
    if (g_delivered != expected) Fail("the line differs from its plain rendering", expected, g_delivered.c_str());
    // The host flow fuzzer recognises the library's lines by this check: it must know them all.
    if (!vsn::fuzz::LineFitsFormat(g_delivered, format.text()))
        Fail("the line does not fit its own format", format.text(), g_delivered.c_str());
}

// A status text quoted in a failure line, as the library's failure lines do.
void ExerciseStatusText(FuzzedDataProvider& data) {
    const auto status = static_cast<HRESULT>(data.ConsumeIntegral<std::uint32_t>());
    const vsn::StatusText text = vsn::HResultText(status);
    const std::string expected = std::string("Cannot get sensor state: ") + (text.get() ? text.get() : "(null)");
    vsn::SetLogCallback(Receive);
    g_deliveries = 0;
    vsn::LogLine("Cannot get sensor state: %s", text);
    if (g_deliveries != 1) Fail("not exactly one delivery", "", "");
    if (g_delivered != expected.substr(0, 1023)) Fail("the status line differs", expected, g_delivered.c_str());
}

// Case `which`: one of the library's formats, or after them the status text line.
void Exercise(std::size_t which, FuzzedDataProvider& data) {
    std::size_t index = 0;
#define VSN_EXERCISE(format, ...) \
    if (which == index++) return Exercise<__VA_ARGS__>(format, data);
    VSN_LIBRARY_LINES(VSN_EXERCISE)
#undef VSN_EXERCISE
    ExerciseStatusText(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    constexpr std::size_t kCases = std::size(vsn::fuzz::kLibraryLineFormats) + 1;
    while (data.remaining_bytes() > 0) Exercise(data.ConsumeIntegralInRange<std::size_t>(0, kCases - 1), data);
    vsn::SetLogCallback(nullptr);
    return 0;
}
