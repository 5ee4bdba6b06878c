// SensorRecord: one set-up sensor. Built by HostSetupSensor, then registered and kept for the
// library's lifetime; its sink holds a plain pointer to it, so it never moves.
#pragma once

#include <cstdint>

#include "host/com_holders.h"
#include "vexa_sensor_native.h"
#include "vsn/platform.h"

namespace vsn {

struct SensorRecord {
    SensorRecord() noexcept = default;
    SensorRecord(const SensorRecord&) = delete;
    SensorRecord& operator=(const SensorRecord&) = delete;

    std::int32_t handle = 0;
    ComPtr<ISensor> sensor;
    // Declared after `sensor`, so destroying a record releases the sink first.
    ComPtr<ISensorEvents> sink;
    // Written before the record is registered and never changed afterwards: the sample path
    // reads it without a lock.
    AccelerometerSampleFn sampleFn = nullptr;
    std::uint32_t minReportInterval = 0;
};

}  // namespace vsn
