/*
 * Answers sensor lookups for a single accelerometer. Lookups by category and by type reduce to a
 * yes or no, which one helper turns into a collection or a not-found status; lookup by identifier
 * hands out the sensor directly.
 */
#include "simulator/simulated_sensor_manager.h"

#include "simulator/simulated_sensor_collection.h"
#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedSensorManager::SimulatedSensorManager(std::shared_ptr<Census> census, ComPtr<ISensor> accelerometer)
    : ComObject(std::move(census), ObjectKind::Manager), accelerometer_(std::move(accelerometer)) {}

HRESULT SimulatedSensorManager::Collect(bool matches, ISensorCollection** sensors) {
    if (sensors == nullptr) return E_POINTER;
    *sensors = nullptr;
    if (!matches) return kNotFound;
    try {
        // A fresh collection for each call, so a caller that removes or clears entries does not
        // change later answers.
        ComPtr<SimulatedSensorCollection> collection = MakeComObject<SimulatedSensorCollection>(census());
        const HRESULT status = collection->Add(accelerometer_.get());
        if (FAILED(status)) return status;
        // Adds the caller's reference before the local one goes, leaving the collection with a
        // count of 1.
        return collection->QueryInterface(IID_PPV_ARGS(sensors));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorsByCategory(REFSENSOR_CATEGORY_ID category,
                                                                       ISensorCollection** sensors) {
    return Collect(category == VSN_SENSOR_CATEGORY_ALL || category == VSN_SENSOR_CATEGORY_MOTION, sensors);
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorsByType(REFSENSOR_TYPE_ID type,
                                                                   ISensorCollection** sensors) {
    return Collect(type == VSN_SENSOR_TYPE_ACCELEROMETER_3D, sensors);
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorByID(REFSENSOR_ID id, ISensor** sensor) {
    if (sensor == nullptr) return E_POINTER;
    *sensor = nullptr;
    if (id != kSimulatedAccelerometerId) return kNotFound;
    // This is the shared sensor itself, so an interval or sink set through it affects everyone
    // else who holds it.
    return accelerometer_->QueryInterface(IID_PPV_ARGS(sensor));
}

// No sensor ever arrives, so there is nothing to tell a manager sink; it is not kept.
HRESULT STDMETHODCALLTYPE SimulatedSensorManager::SetEventSink(ISensorManagerEvents*) { return S_OK; }

// The simulated accelerometer is always ready: there is no access to ask for.
HRESULT STDMETHODCALLTYPE SimulatedSensorManager::RequestPermissions(HWND, ISensorCollection* sensors, BOOL) {
    // Only the pointer is checked; the collection's contents, the window and the modal flag play
    // no part.
    return sensors != nullptr ? S_OK : E_POINTER;
}

}  // namespace vsn::sim
