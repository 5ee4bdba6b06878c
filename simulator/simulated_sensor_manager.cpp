/*
 * Answers sensor lookups from the shared directory and passes permission requests on to the
 * sensors themselves. The category and type lookups reduce their argument to a yes or no and let
 * Collect build the collection, while the lookup by identifier asks the directory directly. The
 * lookups null the caller's pointer first, so a failure leaves no stale value there.
 * RequestPermissions works in two passes: it reads the collection, then asks the sensors it
 * recognised.
 */
#include "simulator/simulated_sensor_manager.h"

#include "simulator/simulated_sensor_collection.h"
#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedSensorManager::SimulatedSensorManager(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures,
                                               std::shared_ptr<SensorDirectory> sensors)
    : ComObject(std::move(census), ObjectKind::Manager, std::move(failures)), sensors_(std::move(sensors)) {}

// Expects `sensors` to be checked and nulled by the caller. An empty directory gives the same
// kNotFound as a type that does not match, so a caller never receives an empty collection from
// here.
HRESULT SimulatedSensorManager::Collect(bool matches, ISensorCollection** sensors) {
    if (!matches) return kNotFound;
    try {
        const std::vector<ComPtr<SimulatedSensor>> offered = sensors_->Offered();
        if (offered.empty()) return kNotFound;
        ComPtr<SimulatedSensorCollection> collection = MakeComObject<SimulatedSensorCollection>(census(), failures());
        for (const ComPtr<SimulatedSensor>& sensor : offered) collection->Append(ComPtr<ISensor>(sensor.get()));
        // Gives the caller a reference of its own; the local one is dropped on return.
        return collection->QueryInterface(IID_PPV_ARGS(sensors));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorsByCategory(REFSENSOR_CATEGORY_ID category,
                                                                       ISensorCollection** sensors) {
    if (sensors == nullptr) return E_POINTER;
    *sensors = nullptr;
    return Collect(category == VSN_SENSOR_CATEGORY_ALL || category == VSN_SENSOR_CATEGORY_MOTION, sensors);
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorsByType(REFSENSOR_TYPE_ID type,
                                                                   ISensorCollection** sensors) {
    if (sensors == nullptr) return E_POINTER;
    *sensors = nullptr;
    if (const HRESULT failed = Injected(Call::GetSensorsByType); FAILED(failed)) return failed;
    return Collect(type == VSN_SENSOR_TYPE_ACCELEROMETER_3D, sensors);
}

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::GetSensorByID(REFSENSOR_ID id, ISensor** sensor) {
    if (sensor == nullptr) return E_POINTER;
    *sensor = nullptr;
    const ComPtr<SimulatedSensor> found = sensors_->FindId(id);
    // The directory can still find a sensor that has left, so that is checked separately.
    if (!found || found->left()) return kNotFound;
    return found->QueryInterface(IID_PPV_ARGS(sensor));
}

// No sensor ever arrives, so there is nothing to tell a manager sink; it is not kept.
HRESULT STDMETHODCALLTYPE SimulatedSensorManager::SetEventSink(ISensorManagerEvents*) { return S_OK; }

HRESULT STDMETHODCALLTYPE SimulatedSensorManager::RequestPermissions(HWND, ISensorCollection* sensors, BOOL) {
    if (const HRESULT failed = Injected(Call::RequestPermissions); FAILED(failed)) return failed;
    if (sensors == nullptr) return E_POINTER;
    std::vector<ComPtr<SimulatedSensor>> asked;
    try {
        // The service's own reads of the collection: a failure meant for the library's is not
        // taken here.
        const InternalCalls internal;
        ULONG count = 0;
        HRESULT status = sensors->GetCount(&count);
        if (FAILED(status)) return status;
        // A failing GetAt returns before any sensor has been asked. Objects the directory does not
        // know are skipped, and a sensor listed twice is asked twice.
        for (ULONG index = 0; index < count; ++index) {
            ComPtr<ISensor> sensor;
            status = sensors->GetAt(index, sensor.Put());
            if (FAILED(status)) return status;
            if (ComPtr<SimulatedSensor> known = sensors_->FindObject(sensor.get())) asked.push_back(std::move(known));
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // Later sensors are asked even after one fails. Statuses S_OK, E_ACCESSDENIED, E_FAIL give
    // E_ACCESSDENIED; no known sensors give S_OK.
    HRESULT answer = S_OK;
    for (const ComPtr<SimulatedSensor>& sensor : asked) {
        const HRESULT status = sensor->RequestPermission();
        if (SUCCEEDED(answer) && FAILED(status)) answer = status;
    }
    return answer;
}

}  // namespace vsn::sim
