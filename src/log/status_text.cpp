/*
 * Asks the system for a status's message first and, failing that, formats a numeric fallback;
 * either way the block comes from local memory, so StatusText can release both alike.
 */
#include <cstdint>

#include "log/log_format.h"
#include "log/status_text.h"

namespace vsn {
namespace {

constexpr DWORD kFormatFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
// The longest fallback, "Unknown error 0x" plus eight hex digits, takes 25 bytes with its
// terminator.
constexpr std::size_t kFallbackBytes = 32;

// The system ends its texts with a line break; a log line must not.
void TrimLineBreak(char* text, DWORD length) noexcept {
    // More than one character is required so that the '\r' check after the cut still reads inside
    // the text.
    if (length > 1 && text[length - 1] == '\n') {
        text[--length] = '\0';
        if (text[length - 1] == '\r') text[--length] = '\0';
    }
}

// Statuses in FACILITY_DISPATCH's error range name an IDispatch error code.
std::uint32_t DispatchCode(HRESULT status) noexcept {
    const auto bits = static_cast<std::uint32_t>(status);
    // 0x80040201 gives 1; 0x80040200 gives 0, the same as out of range, and so gets the "Unknown
    // error" text.
    return bits >= 0x80040200u && bits <= 0x8004FFFFu ? bits - 0x80040200u : 0;
}

}  // namespace

StatusText HResultText(HRESULT status) noexcept {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of the pointer
    // to fill, hence the cast.
    const DWORD length =
        FormatMessageA(kFormatFlags, nullptr, static_cast<DWORD>(status), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length != 0 && text != nullptr) {
        TrimLineBreak(text, length);
        return StatusText(text);
    }
    if (text != nullptr) LocalFree(text);

    text = static_cast<char*>(LocalAlloc(LMEM_FIXED, kFallbackBytes));
    if (text == nullptr) return StatusText();
    const std::uint32_t code = DispatchCode(status);
    if (code != 0) log_format::FormatText(text, kFallbackBytes, "IDispatch error #%d", code);
    else log_format::FormatText(text, kFallbackBytes, "Unknown error 0x%0lX", status);
    return StatusText(text);
}

}  // namespace vsn
