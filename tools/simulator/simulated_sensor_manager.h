// The simulated SensorManager: it knows one sensor, the simulated accelerometer, and answers
// for it by type, by category and by identifier. Every CoCreateInstance makes a new manager,
// as on the platform; all of them share the one accelerometer.
//
// Threads: any thread; the manager holds nothing that changes.
#pragma once

#include <memory>

#include "simulator/com_object.h"

namespace vsn::sim {

class SimulatedSensorManager final : public ComObject<ISensorManager> {
public:
    SimulatedSensorManager(std::shared_ptr<Census> census, ComPtr<ISensor> accelerometer);

    HRESULT STDMETHODCALLTYPE GetSensorsByCategory(REFSENSOR_CATEGORY_ID category,
                                                   ISensorCollection** sensors) override;
    HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** sensors) override;
    HRESULT STDMETHODCALLTYPE GetSensorByID(REFSENSOR_ID id, ISensor** sensor) override;
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorManagerEvents* sink) override;
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND parent, ISensorCollection* sensors, BOOL modal) override;

private:
    // A new collection holding the accelerometer when `matches`; when not, the platform's
    // answer for "no such sensor", HRESULT_FROM_WIN32(ERROR_NOT_FOUND), and no collection.
    HRESULT Collect(bool matches, ISensorCollection** sensors);

    ComPtr<ISensor> accelerometer_;
};

}  // namespace vsn::sim
