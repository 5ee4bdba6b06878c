// SensorEventHandler: the COM event sink of one SensorRecord, the library's only COM object.
//
// Threads: the platform calls the notifications on threads of its own, concurrently with host
// calls and with each other; AddRef and Release may come from any thread. The count is atomic
// and nothing else changes after creation, so no lock is taken. The record pointer is set
// once by the creator before the sink is handed to anyone. Each notification looks at the record's
// delivery gate first, and does nothing while it is closed (before an enable, after a disable).
// A data notification's decoding and its call of the host's sample function are one pass through
// the gate, which a disable waits for: once it has returned, the sample function runs on no other
// thread (but one inside HostEnableSensor or LoggerSetCallback, which returns into it) and is not
// called again. The notifications' lines are no passes: a line that a notification began before the disable may
// still reach the log callback after it, as LoggerSetCallback's wait allows.
#pragma once

#include <atomic>

#include "com/com_object.h"
#include "host/sensor_record.h"
#include "vsn/platform.h"

namespace vsn {

class SensorEventHandler final : public ComBase<ISensorEvents> {
public:
    // E_POINTER without a place; E_OUTOFMEMORY (place null, no server reference) when memory
    // is exhausted; otherwise S_OK with an object whose count is 0 and which holds one process
    // server reference.
    static HRESULT Create(SensorEventHandler** place) noexcept;

    void SetRecord(SensorRecord* record) noexcept;

    // IUnknown (ComBase): answers IUnknown and ISensorEvents, both with this object.

    // ISensorEvents: each returns S_OK, whatever happens. OnDataUpdated lets an exception of the
    // host's sample function through (it has no other way out); the others throw nothing.
    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor* sensor, SensorState state) noexcept override;
    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor* sensor, ISensorDataReport* report) override;
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor* sensor, REFGUID eventId,
                                      IPortableDeviceValues* eventData) noexcept override;
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID sensorId) noexcept override;

    ~SensorEventHandler() override;

private:
    SensorEventHandler() noexcept;
    // The module stays locked while the object is torn down, as the COM object wrappers of the
    // platform's class library do.
    void LastReleased() override;

    SensorRecord* record_ = nullptr;  // not owned
    // The record whose samples OnDataUpdated delivers: an accelerometer's, or for any other kind's
    // record one whose gate never opens, so that a gate is all the sample path tests.
    SensorRecord* samples_ = nullptr;
};

}  // namespace vsn
