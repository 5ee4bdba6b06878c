/*
 * Keeps one slot per call, holding a failure status and how many more times to answer it. Fail
 * finds the slot by the call's name and fills it, Take uses it up one call at a time, and Clear
 * empties them all under the same lock. A per-thread depth, raised and lowered by InternalCalls,
 * makes Take pass over the slots.
 */
#include "simulator/call_failures.h"

#include <cstring>

namespace vsn::sim {

namespace {

// In the order of the Call enumerators: the index of a name here is also its slot in pending_.
constexpr std::array<const char*, kCalls> kNames = {
    "CreateInstance:SensorManager",
    "CreateInstance:SensorCollection",
    "CreateInstance:PortableDeviceValues",
    "ISensorManager::GetSensorsByType",
    "ISensorManager::RequestPermissions",
    "ISensorCollection::GetCount",
    "ISensorCollection::GetAt",
    "ISensorCollection::Add",
    "ISensorCollection::Clear",
    "ISensor::GetFriendlyName",
    "ISensor::GetProperty",
    "ISensor::GetState",
    "ISensor::SetEventInterest",
    "ISensor::SetEventSink",
    "ISensor::SetProperties",
    "ISensorDataReport::GetSensorValue",
    "IPortableDeviceValues::SetUnsignedIntegerValue",
};

// A depth rather than a flag, so the end of an inner scope leaves an outer one in force.
thread_local int t_internalDepth = 0;

}  // namespace

const char* CallName(Call call) { return kNames[static_cast<std::size_t>(call)]; }

bool CallFailures::Fail(const char* name, HRESULT status, long times) {
    if (name == nullptr || SUCCEEDED(status) || times < 1) return false;
    for (std::size_t index = 0; index < kCalls; ++index) {
        if (std::strcmp(kNames[index], name) != 0) continue;
        std::lock_guard lock(mutex_);
        pending_[index] = {status, times};
        return true;
    }
    return false;
}

HRESULT CallFailures::Take(Call call) {
    if (InternalCalls::Active()) return S_OK;
    std::lock_guard lock(mutex_);
    Pending& pending = pending_[static_cast<std::size_t>(call)];
    // With times 2, two calls get the status and the third gets S_OK; the status left in the slot
    // is then not read.
    if (pending.times == 0) return S_OK;
    --pending.times;
    return pending.status;
}

void CallFailures::Clear() {
    std::lock_guard lock(mutex_);
    pending_.fill({});
}

InternalCalls::InternalCalls() noexcept { ++t_internalDepth; }
InternalCalls::~InternalCalls() { --t_internalDepth; }
bool InternalCalls::Active() noexcept { return t_internalDepth > 0; }

}  // namespace vsn::sim
