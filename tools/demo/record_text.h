// The receiver's view of a SensorMsg record: its decoded one-line text, and the request
// records the receiver builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vexa_sensor_native.h"

namespace vsn::demo {

// The SensorMsgType name of a type code, or null for a code the record format does not define.
const char* TypeName(std::int32_t type);

// An AccelerometerEvent value back in g: the library stores millionths of g with the sign
// inverted. INT64_MIN, which the library stores for NaN and out-of-range values, gives NaN.
double DecodeAcceleration(std::int64_t value);

// One line, columns aligned across types:
//   "AccelerometerEvent  handle 1  x -0.004521 g  y +0.010002 g  z -0.999812 g"
//   "SetSensorPeriod     handle 1  period 100 ms"
//   "StopReceiver        handle 0"
std::string DescribeRecord(const SensorMsg& msg);

// Room for any line DescribeRecord makes, and its terminating null.
inline constexpr std::size_t kRecordTextChars = 160;

// DescribeRecord's line written into `out`, `size` chars at most with the null, for the sample
// path, which allocates nothing; returns its length.
std::size_t WriteRecordText(const SensorMsg& msg, char* out, std::size_t size);

// Requests as the receiver sends them, every defined byte set (all but the fields used are 0).
SensorMsg EnableRequest(std::int32_t handle);
SensorMsg DisableRequest(std::int32_t handle);
SensorMsg PeriodRequest(std::int32_t handle, std::uint32_t periodMs);

}  // namespace vsn::demo
