#include "host/host_state.h"

#include <new>
#include <utility>

namespace vsn {
namespace {

// The slot's reference is deliberately never released: at unload, releasing COM objects from
// the loader's context is the known way to hang a host. So the slot is never destroyed.
alignas(SensorManagerSlot) unsigned char g_managerSlotStorage[sizeof(SensorManagerSlot)];
SensorManagerSlot* const g_managerSlot = new (g_managerSlotStorage) SensorManagerSlot();

// Created empty while the library's static data is initialised. At unload its storage is
// freed, but the records are not destroyed and keep their references, and no sink is detached.
SensorRegistry g_registry;

}  // namespace

SensorRecord* SensorRegistry::FindLocked(std::int32_t handle) const {
    const auto entry = records_.lower_bound(handle);
    return entry != records_.end() && entry->first == handle ? entry->second : nullptr;
}

SensorRecord* SensorRegistry::FindSensorRecord(std::int32_t handle) const {
    MutexLock lock(mutex_);
    return FindLocked(handle);
}

SensorRegistry::Setup SensorRegistry::BeginSetup(std::int32_t handle) {
    MutexLock lock(mutex_);
    if (FindLocked(handle) != nullptr) return Setup::AlreadySetUp;
    if (setupInProgress_) return Setup::InProgress;
    setupInProgress_ = true;
    return Setup::Begun;
}

void SensorRegistry::EndSetup(std::int32_t handle, SensorRecord* record) {
    MutexLock lock(mutex_);
    setupInProgress_ = false;
    if (record != nullptr) records_[handle] = record;
}

SensorRegistry& TheSensorRegistry() { return g_registry; }

SetupInProgress::~SetupInProgress() {
    if (!ended_) registry_.EndSetup(handle_, nullptr);
}

void SetupInProgress::Register(SensorRecord* record) {
    ended_ = true;
    registry_.EndSetup(handle_, record);
}

ComPtr<ISensorManager> SensorManagerSlot::Get() const {
    // The AddRef is the one platform call made under the lock: it only counts.
    MutexLock lock(mutex_);
    return manager_;
}

ComPtr<ISensorManager> SensorManagerSlot::Exchange(ComPtr<ISensorManager> manager) {
    MutexLock lock(mutex_);
    manager_.Swap(manager);
    return manager;
}

SensorManagerSlot& TheSensorManagerSlot() { return *g_managerSlot; }

}  // namespace vsn

#include "host/host_state_testing.h"

namespace vsn {

void ResetHostStateForTesting() {
    std::map<std::int32_t, SensorRecord*> records;
    {
        MutexLock lock(g_registry.mutex_);
        records.swap(g_registry.records_);
        g_registry.setupInProgress_ = false;
    }
    for (auto& entry : records) delete entry.second;
    TheSensorManagerSlot().Exchange(nullptr);
    DisplayOrientation.store(0, std::memory_order_relaxed);
}

}  // namespace vsn
