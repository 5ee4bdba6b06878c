// LogLine: every diagnostic line of the library, formatted into a 1024-byte buffer of the call's
// own and handed whole to the host's LogCallback. Safe to call from any thread at any time;
// allocates nothing.
#pragma once

#include <cstddef>

#include "log/log_format.h"
#include "vexa_sensor_native.h"

namespace vsn {

inline constexpr std::size_t kLineBufferSize = 1024;  // 1023 characters and the terminator

// Replaces the host's callback; null drops lines from then on. Returns once the replaced callback
// is running on no other thread but those inside HostEnableSensor or LoggerSetCallback, which
// return into it later (a call from inside the callback does not wait for itself), and no new
// call of it begins.
void SetLogCallback(LogCallback callback) noexcept;

namespace log_format {
// Formats into a line buffer, then reads the callback slot once and delivers the line.
void WriteLine(const char* format, const Arg* args, std::size_t count) noexcept;
}  // namespace log_format

// printf-like, with the conversions "%s", "%S", "%d", "%p" and "%0lX" only. A line longer than
// 1023 characters is cut there and still delivered.
template <typename... Args>
void LogLine(log_format::Format<std::type_identity_t<Args>...> format, const Args&... args) noexcept {
    const log_format::Arg packed[sizeof...(Args) + 1] = {log_format::MakeArg(args)..., log_format::Arg{}};
    log_format::WriteLine(format.text(), packed, sizeof...(Args));
}

}  // namespace vsn
