/*
 * Keeps a list of sensor references under a mutex. References taken off the list move to locals
 * that outlive the lock, because a last release can destroy a sensor and should not do so while
 * the list is locked.
 */
#include "simulator/simulated_sensor_collection.h"

#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedSensorCollection::SimulatedSensorCollection(std::shared_ptr<Census> census)
    : ComObject(std::move(census), ObjectKind::Collection) {}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::GetAt(ULONG index, ISensor** sensor) {
    if (sensor == nullptr) return E_POINTER;
    *sensor = nullptr;
    // The reference is taken under the lock, so the sensor survives a removal by another thread
    // before QueryInterface runs.
    ComPtr<ISensor> found;
    {
        std::lock_guard lock(mutex_);
        if (index >= sensors_.size()) return E_INVALIDARG;
        found = sensors_[index];
    }
    return found->QueryInterface(IID_PPV_ARGS(sensor));
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::GetCount(ULONG* count) {
    if (count == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<ULONG>(sensors_.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::Add(ISensor* sensor) {
    if (sensor == nullptr) return E_POINTER;
    try {
        ComPtr<ISensor> held(sensor);
        std::lock_guard lock(mutex_);
        // Duplicates are not checked: a sensor added twice is listed twice.
        sensors_.push_back(std::move(held));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::Remove(ISensor* sensor) {
    if (sensor == nullptr) return E_POINTER;
    ComPtr<ISensor> removed;
    std::lock_guard lock(mutex_);
    for (auto it = sensors_.begin(); it != sensors_.end(); ++it) {
        // Compares interface pointers and takes out the first match only.
        if (it->get() == sensor) {
            removed = std::move(*it);
            sensors_.erase(it);
            return S_OK;  // `removed` is released after the lock, declared before it
        }
    }
    return kNotFound;
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::RemoveByID(REFSENSOR_ID id) {
    std::vector<ComPtr<ISensor>> removed;
    try {
        std::vector<ComPtr<ISensor>> kept;
        std::lock_guard lock(mutex_);
        for (const ComPtr<ISensor>& sensor : sensors_) {
            SENSOR_ID sensorId{};
            // A sensor whose GetID fails counts as no match and is kept.
            const bool match = SUCCEEDED(sensor->GetID(&sensorId)) && sensorId == id;
            (match ? removed : kept).push_back(sensor);
        }
        sensors_.swap(kept);  // the old list goes with `kept`, before the lock
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return removed.empty() ? kNotFound : S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::Clear() {
    std::vector<ComPtr<ISensor>> removed;
    {
        std::lock_guard lock(mutex_);
        // The swap cannot fail and empties the list in one step; the references go after the inner
        // block.
        removed.swap(sensors_);
    }
    return S_OK;
}

}  // namespace vsn::sim
