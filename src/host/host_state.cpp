#include "host/host_state.h"

#include <new>

namespace vsn {
namespace {

// The slot's reference is deliberately never released: at unload, releasing COM objects from
// the loader's context is the known way to hang a host. So the holder is never destroyed.
alignas(ComPtr<ISensorManager>) unsigned char g_managerSlotStorage[sizeof(ComPtr<ISensorManager>)];
ComPtr<ISensorManager>* const g_managerSlot = new (g_managerSlotStorage) ComPtr<ISensorManager>();

// Created empty while the library's static data is initialised. At unload its storage is
// freed, but the records are not destroyed and keep their references, and no sink is detached.
SensorRegistry g_registry;

}  // namespace

SensorRecord* SensorRegistry::FindSensorRecord(std::int32_t handle) const {
    std::lock_guard lock(mutex_);
    const auto entry = records_.lower_bound(handle);
    return entry != records_.end() && entry->first == handle ? entry->second : nullptr;
}

void SensorRegistry::Register(std::int32_t handle, SensorRecord* record) {
    std::lock_guard lock(mutex_);
    records_[handle] = record;
}

SensorRegistry& TheSensorRegistry() { return g_registry; }

std::recursive_mutex& HostSetupLock() {
    static std::recursive_mutex lock;
    return lock;
}

ComPtr<ISensorManager>& SensorManagerSlot() { return *g_managerSlot; }

}  // namespace vsn

#include "host/host_state_testing.h"

namespace vsn {

void ResetHostStateForTesting() {
    std::lock_guard setup(HostSetupLock());
    std::map<std::int32_t, SensorRecord*> records;
    {
        std::lock_guard lock(g_registry.mutex_);
        records.swap(g_registry.records_);
    }
    for (auto& entry : records) delete entry.second;
    SensorManagerSlot().Reset();
    DisplayOrientation.store(0, std::memory_order_relaxed);
}

}  // namespace vsn
