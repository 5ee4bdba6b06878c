// The receiver's records in, the host's enable and period callbacks out, and the three Send
// operations (defined with the record builders, in sensor_msg.cpp). The two callback slots are
// the message side's only state; they may be read on one thread while SensorMsgInit replaces
// them on another.
#pragma once

#include <cstdint>

#include "vexa_sensor_native.h"

namespace vsn {

void InstallMessageCallbacks(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept;

// One callback call per valid record; anything else is logged and ignored. Reads only bytes 0
// to 11 of the record, with no alignment assumed.
void DispatchMessage(const SensorMsg* msg) noexcept;

// Each builds its record on the stack and calls sendFn once; a null sendFn is logged under
// `exportName` and nothing is sent.
void SendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept;
void SendReattach(std::int32_t handle, SensorMsgSendFn sendFn) noexcept;
void SendStopReceiver(SensorMsgSendFn sendFn) noexcept;

}  // namespace vsn
