#include "msg/sensor_msg.h"

#include <cmath>
#include <cstring>
#include <limits>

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

}  // namespace

std::int64_t EncodeAcceleration(float g) noexcept {
    const float product = g * kMicroGPerG;
    // Also false for NaN: the conversion below is defined only strictly inside +-2^63.
    if (!(std::fabs(product) < kTwoTo63)) return std::numeric_limits<std::int64_t>::min();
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

}  // namespace vsn
