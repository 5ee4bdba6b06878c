#include "log/log_line.h"

#include <atomic>

namespace vsn {
namespace {

// Written by LoggerSetCallback on host threads, read once per line on any thread.
std::atomic<LogCallbackFn> g_logCallback{nullptr};

}  // namespace

void SetLogCallback(LogCallbackFn callback) noexcept { g_logCallback.store(callback, std::memory_order_release); }

namespace log_format {

void WriteLine(const char* format, const Arg* args, std::size_t count) noexcept {
    char line[kLineBufferSize];
    FormatInto(line, sizeof line, format, args, count);
    const LogCallbackFn callback = g_logCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(line);
}

}  // namespace log_format
}  // namespace vsn
