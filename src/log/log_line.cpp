#include "log/log_line.h"

#include <atomic>

#include "log/line_gate.h"

namespace vsn {
namespace {

// Written by LoggerSetCallback on host threads, read once per line on any thread, always through
// g_lineCalls, so that a replacement can wait for the lines still being delivered.
std::atomic<LogCallback> g_logCallback{nullptr};
LineGate g_lineCalls;

}  // namespace

void SetLogCallback(LogCallback callback) noexcept {
    const Exemption exemption;
    g_lineCalls.Replace([callback]() noexcept { g_logCallback.store(callback, std::memory_order_relaxed); });
}

namespace log_format {

void WriteLine(const char* format, const Arg* args, std::size_t count) noexcept {
    char line[kLineBufferSize];
    FormatInto(line, sizeof line, format, args, count);
    // Without a callback the line goes nowhere, and needs no pass.
    if (g_logCallback.load(std::memory_order_relaxed) == nullptr) return;
    VSN_GATE_POINT(LineSawCallback);
    const LineGate::Pass pass(g_lineCalls);
    VSN_GATE_POINT(LineEntered);
    // Read after entering: a replacement that finds this line counted waits for it. It may have
    // emptied the slot meanwhile.
    const LogCallback callback = g_logCallback.load(std::memory_order_relaxed);
    if (callback == nullptr) return;
    VSN_GATE_POINT(LineTookCallback);
    callback(line);
}

}  // namespace log_format
}  // namespace vsn
