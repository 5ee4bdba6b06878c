// The host's ends of every pair, shared by both sides and defined in a file of their own, so
// neither side's code can see what they do: the sample function, the send function, the
// enable and period callbacks and the log callback. Each only marks its arguments as used.
#pragma once

#include <cstdint>

#include "vexa_sensor_native.h"

namespace vsn::bench {

void ReceiveSample(float x, float y, float z);
void ReceiveRecord(const SensorMsg* msg);
void ReceiveEnable(std::int32_t handle, std::int32_t enable);
void ReceivePeriod(std::int32_t handle, std::uint32_t period);
void ReceiveLine(const char* line);

}  // namespace vsn::bench
