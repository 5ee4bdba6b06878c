// The library's exported C functions. Each one only passes its arguments on to the C++
// operations behind it; no exception gets out of any of them: an operation that may throw runs
// inside Guarded, and the others are checked at compile time to be unable to.
#include "vexa_sensor_native.h"

#include <cstddef>
#include <iterator>
#include <new>
#include <string_view>
#include <type_traits>

#include "host/host_operations.h"
#include "log/log_line.h"
#include "msg/msg_dispatch.h"
#include "msg/sensor_msg.h"

// Calls an operation outside Guarded, which is only right for one that cannot throw; the build
// fails when it may.
#define VSN_CANNOT_THROW(call)                                              \
    do {                                                                    \
        static_assert(noexcept(call), #call " may throw: call it Guarded"); \
        call;                                                               \
    } while (false)

namespace {

// Runs an export's operation; an exception that escapes it is logged under the export's name
// and becomes the export's failure result (0, or nothing).
template <typename Operation>
auto Guarded(const char* exportName, Operation operation) noexcept -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        vsn::LogLine("%s Cannot complete: out of memory", exportName);
    } catch (...) {
        vsn::LogLine("%s Cannot complete: unexpected error", exportName);
    }
    if constexpr (!std::is_void_v<decltype(operation())>) return 0;
}

// The export list against the header and itself: every row names a function that the header
// declares noexcept, and the names ascend with the ordinals, which run from 1 without a gap.
template <typename Function>
constexpr bool kDeclaredNoexcept = false;
template <typename Result, typename... Args>
constexpr bool kDeclaredNoexcept<Result (*)(Args...) noexcept> = true;

#define VSN_EXPORT(name, ordinal) \
    static_assert(kDeclaredNoexcept<decltype(&::name)>, #name " is declared noexcept by the header");
#include "exports.inc"

struct ListedExport {
    std::string_view name;
    int ordinal;
};
constexpr ListedExport kListedExports[] = {
#define VSN_EXPORT(name, ordinal) {#name, ordinal},
#include "exports.inc"
};

constexpr bool NamesAscendWithOrdinalsFromOne() {
    for (std::size_t i = 0; i < std::size(kListedExports); ++i) {
        if (kListedExports[i].ordinal != static_cast<int>(i) + 1) return false;
        if (i > 0 && !(kListedExports[i - 1].name < kListedExports[i].name)) return false;
    }
    return true;
}
static_assert(NamesAscendWithOrdinalsFromOne(), "exports.inc: names in alphabetical order, ordinals 1, 2, ...");

}  // namespace

extern "C" {

VSN_API void HostEnableSensor(int32_t handle, int32_t enable) noexcept {
    Guarded(__func__, [&] { vsn::HostEnableSensor(handle, enable); });
}

VSN_API int32_t HostInit(void) noexcept {
    return Guarded(__func__, [] { return vsn::HostInit(); });
}

VSN_API void HostSetOrientation(uint32_t orientation) noexcept {
    VSN_CANNOT_THROW(vsn::HostSetOrientation(orientation));
}

VSN_API void HostSetSensorPeriod(int32_t handle, uint32_t period) noexcept {
    Guarded(__func__, [&] { vsn::HostSetSensorPeriod(handle, period); });
}

VSN_API int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn) noexcept {
    return Guarded(__func__, [&] { return vsn::HostSetupAccelerometer(sampleFn); });
}

VSN_API void LoggerSetCallback(LogCallback callback) noexcept { VSN_CANNOT_THROW(vsn::SetLogCallback(callback)); }

VSN_API void SensorMsgHandleMessage(const SensorMsg* msg) noexcept { VSN_CANNOT_THROW(vsn::HandleReceiverRecord(msg)); }

VSN_API void SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept {
    VSN_CANNOT_THROW(vsn::InstallMessageCallbacks(enableFn, periodFn));
}

VSN_API void SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    VSN_CANNOT_THROW(vsn::SendAccelerometerEvent(x, y, z, sendFn));
}

VSN_API void SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) noexcept {
    VSN_CANNOT_THROW(vsn::SendReattach(handle, sendFn));
}

VSN_API void SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) noexcept {
    VSN_CANNOT_THROW(vsn::SendStopReceiver(sendFn));
}

}  // extern "C"
