// The library's exported C functions. Each one only passes its arguments on to the C++
// operations behind it; no exception gets out of any of them.
#include "vexa_sensor_native.h"

#include <new>
#include <type_traits>

#include "host/host_operations.h"
#include "log/log_line.h"
#include "msg/msg_dispatch.h"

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

}  // namespace

extern "C" {

VSN_API void HostEnableSensor(int32_t handle, int32_t enable) noexcept {
    Guarded("HostEnableSensor", [&] { vsn::HostEnableSensor(handle, enable); });
}

VSN_API int32_t HostInit(void) noexcept {
    return Guarded("HostInit", [] { return vsn::HostInit(); });
}

VSN_API void HostSetOrientation(uint32_t orientation) noexcept { vsn::HostSetOrientation(orientation); }

VSN_API void HostSetSensorPeriod(int32_t handle, uint32_t period) noexcept {
    Guarded("HostSetSensorPeriod", [&] { vsn::HostSetSensorPeriod(handle, period); });
}

VSN_API int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn) noexcept {
    return Guarded("HostSetupAccelerometer", [&] { return vsn::HostSetupAccelerometer(sampleFn); });
}

VSN_API void LoggerSetCallback(LogCallback callback) noexcept { vsn::SetLogCallback(callback); }

VSN_API void SensorMsgHandleMessage(const SensorMsg* msg) noexcept { vsn::DispatchMessage(msg); }

VSN_API void SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept {
    vsn::InstallMessageCallbacks(enableFn, periodFn);
}

VSN_API void SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    vsn::SendAccelerometerEvent(x, y, z, sendFn);
}

VSN_API void SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) noexcept {
    vsn::SendReattach(handle, sendFn);
}

VSN_API void SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) noexcept { vsn::SendStopReceiver(sendFn); }

}  // extern "C"
