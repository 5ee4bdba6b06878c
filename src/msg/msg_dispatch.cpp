#include "msg/msg_dispatch.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "log/log_line.h"

namespace vsn {
namespace {

constexpr char kDispatchName[] = "SensorMsgHandleMessage";

// What a slot holds while the host has installed no callback (before SensorMsgInit, or after
// it was given null): the record is logged and ignored. A slot is thus never null, and the
// dispatch of a valid record is a switch and one call with nothing to test first.
void NoEnableCallback(std::int32_t, std::int32_t enable) noexcept {
    const std::int32_t type = enable != 0 ? EnableSensor : DisableSensor;
    LogLine("%s No callback for msg type %d", kDispatchName, type);
}

void NoPeriodCallback(std::int32_t, std::uint32_t) noexcept {
    const std::int32_t type = SetSensorPeriod;
    LogLine("%s No callback for msg type %d", kDispatchName, type);
}

std::atomic<SensorEnableFn> g_enableFn{NoEnableCallback};
std::atomic<SensorPeriodFn> g_periodFn{NoPeriodCallback};

// The lines of records that are not dispatched, out of the dispatch's way.
[[gnu::cold, gnu::noinline]] void LogNoMessage() noexcept { LogLine("%s No message", kDispatchName); }

[[gnu::cold, gnu::noinline]] void LogInvalidType(std::int32_t type) noexcept {
    LogLine("%s Invalid msg type %d", kDispatchName, type);
}

std::int32_t ReadInt32(const SensorMsg* msg, std::size_t offset) noexcept {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(msg) + offset, sizeof value);
    return value;
}

}  // namespace

void InstallMessageCallbacks(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept {
    g_enableFn.store(enableFn != nullptr ? enableFn : NoEnableCallback, std::memory_order_release);
    g_periodFn.store(periodFn != nullptr ? periodFn : NoPeriodCallback, std::memory_order_release);
}

void HandleReceiverRecord(const SensorMsg* msg) noexcept {
    if (msg == nullptr) return LogNoMessage();
    const std::int32_t handle = ReadInt32(msg, offsetof(SensorMsg, handle));
    const std::int32_t type = ReadInt32(msg, offsetof(SensorMsg, type));
    switch (type) {
        case EnableSensor:
        case DisableSensor: return g_enableFn.load(std::memory_order_acquire)(handle, type == EnableSensor ? 1 : 0);
        case SetSensorPeriod:
            // The period is the low half of values[0]: bytes 8 to 11, little-endian.
            return g_periodFn.load(std::memory_order_acquire)(
                handle, static_cast<std::uint32_t>(ReadInt32(msg, offsetof(SensorMsg, values))));
        default: return LogInvalidType(type);
    }
}

}  // namespace vsn
