// The records that go to the receiver: how each is built, and the three Send operations, which
// live here with the builders so that a record is built in place in the sending call.
#include "msg/sensor_msg.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "log/log_line.h"

namespace vsn {
namespace {

constexpr float kMicroGPerG = 1000000.0f;
constexpr float kTwoTo63 = 9223372036854775808.0f;

SensorMsg EmptyRecord(std::int32_t handle, SensorMsgType type) noexcept {
    SensorMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.handle = handle;
    msg.type = type;
    return msg;
}

// The line of a Send without a send function, out of the sending call's way.
[[gnu::cold, gnu::noinline]] void LogNoSendFunction(const char* exportName) noexcept {
    LogLine("%s No send function", exportName);
}

// Sends the record only when there is a function to take it.
void Send(const SensorMsg& msg, SensorMsgSendFn sendFn, const char* exportName) noexcept {
    if (sendFn == nullptr) return LogNoSendFunction(exportName);
    sendFn(&msg);
}

}  // namespace

std::int64_t EncodeAcceleration(float g) noexcept {
    const float product = g * kMicroGPerG;
    // Also false for NaN: the conversion below is defined only strictly inside +-2^63.
    if (!(std::fabs(product) < kTwoTo63)) return std::numeric_limits<std::int64_t>::min();
    // Negated: where the platform reports gravity's pull (a device lying face up reads -1 g
    // on z), the record carries the acceleration that holds the device up (+1000000 on z).
    return -static_cast<std::int64_t>(product);
}

SensorMsg MakeAccelerometerEvent(float x, float y, float z) noexcept {
    SensorMsg msg = EmptyRecord(kAccelerometerHandle, AccelerometerEvent);
    msg.values[0] = EncodeAcceleration(x);
    msg.values[1] = EncodeAcceleration(y);
    msg.values[2] = EncodeAcceleration(z);
    return msg;
}

SensorMsg MakeReattach(std::int32_t handle) noexcept { return EmptyRecord(handle, Reattach); }

SensorMsg MakeStopReceiver() noexcept { return EmptyRecord(0, StopReceiver); }

void SendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    Send(MakeAccelerometerEvent(x, y, z), sendFn, "SensorMsgSendAccelerometerEvent");
}

void SendReattach(std::int32_t handle, SensorMsgSendFn sendFn) noexcept {
    Send(MakeReattach(handle), sendFn, "SensorMsgSendReattach");
}

void SendStopReceiver(SensorMsgSendFn sendFn) noexcept {
    Send(MakeStopReceiver(), sendFn, "SensorMsgSendStopReceiver");
}

}  // namespace vsn
