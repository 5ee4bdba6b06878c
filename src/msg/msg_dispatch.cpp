#include "msg/msg_dispatch.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "log/log_line.h"
#include "msg/sensor_msg.h"

namespace vsn {
namespace {

std::atomic<SensorEnableFn> g_enableFn{nullptr};
std::atomic<SensorPeriodFn> g_periodFn{nullptr};

constexpr char kDispatchName[] = "SensorMsgHandleMessage";

std::int32_t ReadInt32(const SensorMsg* msg, std::size_t offset) noexcept {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(msg) + offset, sizeof value);
    return value;
}

// Sends the record only when there is a function to take it.
void Send(const SensorMsg& msg, SensorMsgSendFn sendFn, const char* exportName) noexcept {
    if (sendFn == nullptr) return LogLine("%s No send function", exportName);
    sendFn(&msg);
}

}  // namespace

void InstallMessageCallbacks(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept {
    g_enableFn.store(enableFn, std::memory_order_release);
    g_periodFn.store(periodFn, std::memory_order_release);
}

void DispatchMessage(const SensorMsg* msg) noexcept {
    if (msg == nullptr) return LogLine("%s No message", kDispatchName);
    const std::int32_t handle = ReadInt32(msg, offsetof(SensorMsg, handle));
    const std::int32_t type = ReadInt32(msg, offsetof(SensorMsg, type));
    switch (type) {
        case EnableSensor:
        case DisableSensor: {
            const SensorEnableFn enableFn = g_enableFn.load(std::memory_order_acquire);
            if (enableFn == nullptr) return LogLine("%s No callback for msg type %d", kDispatchName, type);
            return enableFn(handle, type == EnableSensor ? 1 : 0);
        }
        case SetSensorPeriod: {
            const SensorPeriodFn periodFn = g_periodFn.load(std::memory_order_acquire);
            if (periodFn == nullptr) return LogLine("%s No callback for msg type %d", kDispatchName, type);
            // The period is the low half of values[0]: bytes 8 to 11, little-endian.
            return periodFn(handle, static_cast<std::uint32_t>(ReadInt32(msg, offsetof(SensorMsg, values))));
        }
        default:
            return LogLine("%s Invalid msg type %d", kDispatchName, type);
    }
}

void SendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    Send(MakeAccelerometerEvent(x, y, z), sendFn, "SensorMsgSendAccelerometerEvent");
}

void SendReattach(std::int32_t handle, SensorMsgSendFn sendFn) noexcept {
    Send(MakeReattach(handle), sendFn, "SensorMsgSendReattach");
}

void SendStopReceiver(SensorMsgSendFn sendFn) noexcept { Send(MakeStopReceiver(), sendFn, "SensorMsgSendStopReceiver"); }

}  // namespace vsn
