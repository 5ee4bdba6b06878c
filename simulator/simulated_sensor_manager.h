// The simulated SensorManager: it offers the service's accelerometers that have not left, in
// the order they were added, by type, by category and by identifier, and answers permission
// requests for them. Every CoCreateInstance makes a new manager, as on the platform; all of them
// share the service's sensor directory.
//
// Threads: any thread; the manager holds nothing that changes.
#pragma once

#include <memory>

#include "simulator/com_object.h"
#include "simulator/sensor_directory.h"

namespace vsn::sim {

class SimulatedSensorManager final : public ComObject<ISensorManager> {
public:
    SimulatedSensorManager(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures,
                           std::shared_ptr<SensorDirectory> sensors);

    HRESULT STDMETHODCALLTYPE GetSensorsByCategory(REFSENSOR_CATEGORY_ID category,
                                                   ISensorCollection** sensors) override;
    HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** sensors) override;
    HRESULT STDMETHODCALLTYPE GetSensorByID(REFSENSOR_ID id, ISensor** sensor) override;
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorManagerEvents* sink) override;
    // Each of the service's sensors in `sensors` counts a request and answers as described
    // (SimulatedSensor::RequestPermission); the first failure is the answer, else S_OK.
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND parent, ISensorCollection* sensors, BOOL modal) override;

private:
    // A new collection of the sensors offered when `matches` and there are any; else the
    // platform's answer for "no such sensor", HRESULT_FROM_WIN32(ERROR_NOT_FOUND), and no
    // collection.
    HRESULT Collect(bool matches, ISensorCollection** sensors);

    std::shared_ptr<SensorDirectory> sensors_;
};

}  // namespace vsn::sim
