// The host side's library-wide state: the sensor manager slot, the SensorRegistry and the
// DisplayOrientation.
//
// Threads: the slot and the registry are used by host threads only. Setup (HostInit,
// HostSetupAccelerometer) runs under HostSetupLock(); the registry has its own short lock, so
// a lookup from HostEnableSensor or HostSetSensorPeriod is safe against a concurrent setup.
// The sample path never touches either: it reads only DisplayOrientation, a relaxed atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "host/com_holders.h"
#include "host/sensor_record.h"

namespace vsn {

class SensorRegistry {
public:
    // The record under `handle`, or null: lower bound on the signed key, found only when the
    // entry's key equals `handle` and its record is set.
    SensorRecord* FindSensorRecord(std::int32_t handle) const;
    // Creates the entry when `handle` has none; may throw std::bad_alloc.
    void Register(std::int32_t handle, SensorRecord* record);

private:
    friend void ResetHostStateForTesting();
    mutable std::mutex mutex_;
    std::map<std::int32_t, SensorRecord*> records_;  // not owned: records live as long as the library
};

SensorRegistry& TheSensorRegistry();

// Held across HostInit and HostSetupAccelerometer. Recursive, so a host LogCallback that calls
// back into the library from a setup line does not deadlock.
std::recursive_mutex& HostSetupLock();

// The sensor manager slot. Use under HostSetupLock().
ComPtr<ISensorManager>& SensorManagerSlot();

inline std::atomic<std::uint32_t> DisplayOrientation{0};

}  // namespace vsn
