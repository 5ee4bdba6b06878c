// The receiver's records in, the host's enable and period callbacks out. The two callback slots
// are the message side's only state; they may be read on one thread while SensorMsgInit
// replaces them on another.
#pragma once

#include <cstdint>

#include "vexa_sensor_native.h"

namespace vsn {

void InstallMessageCallbacks(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept;

// One callback call per valid record; anything else is logged and ignored. Reads only bytes 0
// to 11 of the record, with no alignment assumed.
void HandleReceiverRecord(const SensorMsg* msg) noexcept;

}  // namespace vsn
