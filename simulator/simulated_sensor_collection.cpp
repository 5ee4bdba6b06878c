/*
 * Keeps an ordered, mutex-guarded vector of counted sensor references and serves it through COM
 * calls and through the plain Append and Snapshot. GetCount, GetAt, Add and Clear ask Injected for
 * a requested failure before they touch the list. Removed references move into locals that are
 * destroyed after the unlock, because a last release can run a sensor's destructor.
 */
#include "simulator/simulated_sensor_collection.h"

#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedSensorCollection::SimulatedSensorCollection(std::shared_ptr<Census> census,
                                                     std::shared_ptr<CallFailures> failures)
    : ComObject(std::move(census), ObjectKind::Collection, std::move(failures)) {}

void SimulatedSensorCollection::Append(ComPtr<ISensor> sensor) {
    std::lock_guard lock(mutex_);
    sensors_.push_back(std::move(sensor));
}

// The copy holds its own references, so the caller can walk it without the lock while others
// change the list.
std::vector<ComPtr<ISensor>> SimulatedSensorCollection::Snapshot() const {
    std::lock_guard lock(mutex_);
    return sensors_;
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::GetAt(ULONG index, ISensor** sensor) {
    if (sensor == nullptr) return E_POINTER;
    *sensor = nullptr;
    if (const HRESULT failed = Injected(Call::CollectionGetAt); FAILED(failed)) return failed;
    // `found` keeps the sensor alive past the unlock, so QueryInterface runs without the lock.
    // With two sensors, index 2 gives E_INVALIDARG and `*sensor` stays null.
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
    if (const HRESULT failed = Injected(Call::CollectionGetCount); FAILED(failed)) return failed;
    std::lock_guard lock(mutex_);
    *count = static_cast<ULONG>(sensors_.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::Add(ISensor* sensor) {
    if (sensor == nullptr) return E_POINTER;
    if (const HRESULT failed = Injected(Call::CollectionAdd); FAILED(failed)) return failed;
    try {
        // Declared ahead of the lock, so if push_back throws, the unlock comes before this
        // reference is dropped.
        ComPtr<ISensor> held(sensor);
        std::lock_guard lock(mutex_);
        sensors_.push_back(std::move(held));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Matches by pointer and takes out the first occurrence only: a sensor added twice is still listed
// once afterwards.
HRESULT STDMETHODCALLTYPE SimulatedSensorCollection::Remove(ISensor* sensor) {
    if (sensor == nullptr) return E_POINTER;
    ComPtr<ISensor> removed;
    std::lock_guard lock(mutex_);
    for (auto it = sensors_.begin(); it != sensors_.end(); ++it) {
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
        // Sorting into two new lists leaves `sensors_` intact if an allocation throws. A sensor
        // whose GetID fails is kept, and every match goes, unlike in Remove.
        std::vector<ComPtr<ISensor>> kept;
        std::lock_guard lock(mutex_);
        for (const ComPtr<ISensor>& sensor : sensors_) {
            SENSOR_ID sensorId{};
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
    if (const HRESULT failed = Injected(Call::CollectionClear); FAILED(failed)) return failed;
    std::vector<ComPtr<ISensor>> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(sensors_);
    }
    return S_OK;
}

}  // namespace vsn::sim
