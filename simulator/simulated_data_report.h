// One data report of the simulated accelerometer: the three accelerations in g (VT_R8) and the
// time the report was made, fixed at creation, as a platform report is.
//
// Threads: immutable after creation; any thread may read it.
#pragma once

#include <memory>

#include "simulator/com_object.h"
#include "simulator/gravity_signal.h"

namespace vsn::sim {

class SimulatedDataReport final : public ComObject<ISensorDataReport> {
public:
    SimulatedDataReport(std::shared_ptr<Census> census, Acceleration acceleration,
                        std::shared_ptr<CallFailures> failures = nullptr);

    HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME* timestamp) override;
    HRESULT STDMETHODCALLTYPE GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetSensorValues(IPortableDeviceKeyCollection* keys,
                                              IPortableDeviceValues** values) override;

    const Acceleration& acceleration() const { return acceleration_; }

private:
    Acceleration acceleration_;
    SYSTEMTIME timestamp_;
};

// The current time in UTC, as the platform stamps its reports.
SYSTEMTIME UtcNow();

}  // namespace vsn::sim
