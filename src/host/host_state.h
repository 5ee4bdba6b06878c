// The host side's library-wide state: the sensor manager slot, the SensorRegistry and the
// DisplayOrientation.
//
// Threads: the slot and the registry each have a short lock of their own, held only to read or
// change them, never while the library calls out (a host function, or a platform call). So any
// export may run on any thread at any time, from inside a host function too. A setup works on a
// counted reference of its own on the manager it started with, which HostInit may replace
// meanwhile; the registry admits one setup at a time and registers only the record of that
// setup. The sample path touches neither: it reads only DisplayOrientation, a relaxed atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "com/com_holders.h"
#include "common/thread_annotations.h"
#include "host/accelerometer.h"
#include "host/sensor_record.h"

namespace vsn {

class SensorRegistry {
public:
    enum class Setup { Begun, AlreadySetUp, InProgress };

    // The record under `handle`, or null: lower bound on the signed key, found only when the
    // entry's key equals `handle` and its record is set.
    SensorRecord* FindSensorRecord(std::int32_t handle) const;

    // In one step: Begun when `handle` has no record and no setup is in progress (one is then),
    // else why not.
    Setup BeginSetup(std::int32_t handle);
    // Ends the setup in progress; with a record, registers it under `handle` in the same step.
    // May throw std::bad_alloc, with the setup ended and nothing registered.
    void EndSetup(std::int32_t handle, SensorRecord* record);

private:
    friend void ResetHostStateForTesting();
    SensorRecord* FindLocked(std::int32_t handle) const VSN_REQUIRES(mutex_);

    mutable Mutex mutex_;
    // not owned: records live as long as the library
    std::map<std::int32_t, SensorRecord*> records_ VSN_GUARDED_BY(mutex_);
    bool setupInProgress_ VSN_GUARDED_BY(mutex_) = false;
};

SensorRegistry& TheSensorRegistry();

// The registry's setup in progress, from a BeginSetup that answered Begun: ended on every way
// out, registering the record only when Register is called.
class SetupInProgress {
public:
    SetupInProgress(SensorRegistry& registry, std::int32_t handle) noexcept : registry_(registry), handle_(handle) {}
    SetupInProgress(const SetupInProgress&) = delete;
    SetupInProgress& operator=(const SetupInProgress&) = delete;
    ~SetupInProgress();

    // May throw std::bad_alloc, with the setup ended and nothing registered.
    void Register(SensorRecord* record);

private:
    SensorRegistry& registry_;
    std::int32_t handle_;
    bool ended_ = false;
};

// The sensor manager slot: one counted reference, or none.
class SensorManagerSlot {
public:
    // A reference of the caller's own on the manager held, or null.
    ComPtr<ISensorManager> Get() const;
    // Puts `manager` in the slot and hands back the one it held, for the caller to release
    // outside the lock.
    ComPtr<ISensorManager> Exchange(ComPtr<ISensorManager> manager);

private:
    mutable Mutex mutex_;
    ComPtr<ISensorManager> manager_ VSN_GUARDED_BY(mutex_);
};

SensorManagerSlot& TheSensorManagerSlot();

}  // namespace vsn
