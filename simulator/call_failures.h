// The platform calls the library makes that a host may make fail (VsnSimFailCall): each by the
// name of its interface and method, and the three creations by "CreateInstance:" and the class.
// A failure asked for answers its status for the next `times` calls of that name, in place of
// the call's work, with the out-parameters left as a failing platform call leaves them.
//
// Threads: any thread; one lock guards the table. Calls the service makes on its own objects
// (the manager filling a collection, reading the one a permission request is given) run in an
// InternalCalls scope and never take a failure meant for the library.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

#include "vsn/platform.h"

namespace vsn::sim {

enum class Call : std::size_t {
    CreateSensorManager,
    CreateSensorCollection,
    CreatePortableDeviceValues,
    GetSensorsByType,
    RequestPermissions,
    CollectionGetCount,
    CollectionGetAt,
    CollectionAdd,
    CollectionClear,
    GetFriendlyName,
    GetProperty,
    GetState,
    SetEventInterest,
    SetEventSink,
    SetProperties,
    GetSensorValue,
    SetUnsignedIntegerValue,
};
inline constexpr std::size_t kCalls = 17;

// "ISensor::SetEventSink", ...: the name VsnSimFailCall takes.
const char* CallName(Call call);

class CallFailures {
public:
    // The next `times` calls of the one named `name` answer `status`, replacing what was asked
    // for it before. False, and nothing changes, for an unknown name, a status that is not a
    // failure, or times below 1.
    bool Fail(const char* name, HRESULT status, long times);
    // S_OK, or the status the call is to answer this time (counting the time off).
    HRESULT Take(Call call);
    // Forgets every failure asked for.
    void Clear();

private:
    struct Pending {
        HRESULT status = S_OK;
        long times = 0;
    };
    std::mutex mutex_;
    std::array<Pending, kCalls> pending_{};
};

// While one is alive on a thread, the service's own calls on that thread take no failure.
class InternalCalls {
public:
    InternalCalls() noexcept;
    ~InternalCalls();
    InternalCalls(const InternalCalls&) = delete;
    InternalCalls& operator=(const InternalCalls&) = delete;
    static bool Active() noexcept;
};

}  // namespace vsn::sim
