// The receiver's view of a SensorMsg record: decoded by the receiver library as any receiver
// decodes it, its one-line text, and the request records the receiver builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "demo/view/wire_format.h"
#include "vexa_sensor_receiver.h"

namespace vsn::demo {

// The SensorMsgType name of a type code, or null for a code the record format does not define.
const char* TypeName(std::int32_t type);

// The record as it crossed the transport, decoded; every field is set whatever the type.
VsnRecvEvent DecodeRecord(const WireRecord& record);

// One line, columns aligned across types:
//   "AccelerometerEvent  handle 1  x -0.004521 g  y +0.010002 g  z -0.999812 g"
//   "SetSensorPeriod     handle 1  period 100 ms"
//   "StopReceiver        handle 0"
std::string DescribeRecord(const VsnRecvEvent& record);

// Room for any line DescribeRecord makes, and its terminating null.
inline constexpr std::size_t kRecordTextChars = 160;

// DescribeRecord's line written into `out`, `size` chars at most with the null, for the sample
// path, which allocates nothing; returns its length.
std::size_t WriteRecordText(const VsnRecvEvent& record, char* out, std::size_t size);

// The period a SetSensorPeriod record carries: the low 32 bits of the first value (bytes 8 to 11).
std::uint32_t PeriodOf(const VsnRecvEvent& record);

// Requests as the receiver library builds them, every defined byte set.
WireRecord EnableRequest(std::int32_t handle);
WireRecord DisableRequest(std::int32_t handle);
WireRecord PeriodRequest(std::int32_t handle, std::uint32_t periodMs);

}  // namespace vsn::demo
