// Building the records that go to the receiver, and sending them. Each builder sets all 36
// defined bytes (and zeroes the 4 bytes of alignment after them, so no stale memory travels
// with a record).
#pragma once

#include <cstdint>

#include "common/sensor_handles.h"
#include "vexa_sensor_native.h"

namespace vsn {

// The acceleration in millionths of g with its sign inverted: the product with 1000000 is
// taken in single precision and truncated; NaN and products of magnitude 2^63 or more give
// INT64_MIN, which negation leaves as it is.
std::int64_t EncodeAcceleration(float g) noexcept;

SensorMsg MakeAccelerometerEvent(float x, float y, float z) noexcept;
SensorMsg MakeReattach(std::int32_t handle) noexcept;
SensorMsg MakeStopReceiver() noexcept;

// Each builds its record on the stack and calls sendFn once; a null sendFn is logged under the
// name of the export that sends it and nothing is sent.
void SendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept;
void SendReattach(std::int32_t handle, SensorMsgSendFn sendFn) noexcept;
void SendStopReceiver(SensorMsgSendFn sendFn) noexcept;

}  // namespace vsn
