// The host side's operations behind the Host exports, and the setup steps between them.
#pragma once

#include <cstdint>
#include <memory>

#include "host/sensor_record.h"
#include "vexa_sensor_native.h"
#include "vsn/platform.h"

namespace vsn {

// Joins the calling thread to the multithreaded apartment and creates the sensor manager.
// 1 when created, 0 when not. A repeated call replaces (and releases) the manager held; a failed
// one empties the slot.
std::int32_t HostInit();

// Values outside 0 to 3 are stored as 0.
void HostSetOrientation(std::uint32_t orientation) noexcept;

// A complete record for the first sensor of the kind's type that ConfigureSensor accepts (all but
// sampleFn), under the kind's handle, or null, in which case nothing of the attempt survives.
// Works throughout with the manager that the slot held when it began.
std::unique_ptr<SensorRecord> HostSetupSensor(const SensorKind& kind);

// 1 when the record's current sensor is usable; reads its minimum report interval.
std::int32_t ConfigureSensor(SensorRecord& record, ISensorManager& manager);

std::int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn);
void HostEnableSensor(std::int32_t handle, std::int32_t enable);
void HostSetSensorPeriod(std::int32_t handle, std::uint32_t period);

}  // namespace vsn
