// SensorRecord: one set-up sensor. Built by HostSetupSensor, then registered and kept for the
// library's lifetime; its sink holds a plain pointer to it, so it never moves.
//
// The library sets up one record, the accelerometer's: its delivery gate is the only one that
// ever opens, and the gates count a thread's delivery passes together (host/delivery_gate.h).
#pragma once

#include <cstdint>

#include "com/com_holders.h"
#include "host/delivery_gate.h"
#include "vexa_sensor_native.h"
#include "vsn/platform.h"

namespace vsn {

// A kind of sensor that the library sets up: its handle and the platform's type. The accelerometer
// (host/accelerometer.h) is the only one; another would be a row of its own, with a sink that
// decodes its reports.
struct SensorKind {
    std::int32_t handle;
    const GUID& type;
};

struct SensorRecord {
    SensorRecord() noexcept = default;
    SensorRecord(const SensorRecord&) = delete;
    SensorRecord& operator=(const SensorRecord&) = delete;

    // The sink's calls of sampleFn pass here: open from an enable to the next disable, which
    // waits for the calls still in progress; it also orders the enables and disables. First, so
    // that the sample path reaches it at the record's own address.
    DeliveryGate delivery;
    const SensorKind* kind = nullptr;  // set by HostSetupSensor
    std::int32_t handle = 0;           // the kind's
    ComPtr<ISensor> sensor;
    // Declared after `sensor`, so destroying a record releases the sink first.
    ComPtr<ISensorEvents> sink;
    // Written before the record is registered and never changed afterwards: the sample path
    // reads it without a lock.
    AccelerometerSampleFn sampleFn = nullptr;
    std::uint32_t minReportInterval = 0;
};

}  // namespace vsn
