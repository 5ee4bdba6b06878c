// The simulated SensorCollection: an ordered list of counted sensor references. The manager
// fills one for GetSensorsByType; the library creates an empty one through CoCreateInstance
// when it asks the user for access.
//
// GetCount, GetAt, Add and Clear are calls a host may make fail; the service fills and reads
// its collections through Append and Snapshot, which never fail that way.
//
// Threads: any thread; one lock guards the list, and references are released outside it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "simulator/com_object.h"

namespace vsn::sim {

class SimulatedSensorCollection final : public ComObject<ISensorCollection> {
public:
    explicit SimulatedSensorCollection(std::shared_ptr<Census> census,
                                       std::shared_ptr<CallFailures> failures = nullptr);

    // The service's own access. Append may throw std::bad_alloc.
    void Append(ComPtr<ISensor> sensor);
    std::vector<ComPtr<ISensor>> Snapshot() const;

    HRESULT STDMETHODCALLTYPE GetAt(ULONG index, ISensor** sensor) override;
    HRESULT STDMETHODCALLTYPE GetCount(ULONG* count) override;
    HRESULT STDMETHODCALLTYPE Add(ISensor* sensor) override;
    HRESULT STDMETHODCALLTYPE Remove(ISensor* sensor) override;
    HRESULT STDMETHODCALLTYPE RemoveByID(REFSENSOR_ID id) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

private:
    mutable std::mutex mutex_;
    std::vector<ComPtr<ISensor>> sensors_;
};

}  // namespace vsn::sim
