// The library's exported C functions. Each one only passes its arguments on to the C++
// operations behind it; none lets an exception out.
#include "vexa_sensor_native.h"

#include "log/log_line.h"
#include "msg/msg_dispatch.h"

extern "C" {

VSN_API void LoggerSetCallback(LogCallback callback) noexcept { vsn::SetLogCallback(callback); }

VSN_API void SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) noexcept {
    vsn::InstallMessageCallbacks(enableFn, periodFn);
}

VSN_API void SensorMsgHandleMessage(const SensorMsg* msg) noexcept { vsn::DispatchMessage(msg); }

VSN_API void SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    vsn::SendAccelerometerEvent(x, y, z, sendFn);
}

VSN_API void SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) noexcept {
    vsn::SendReattach(handle, sendFn);
}

VSN_API void SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) noexcept { vsn::SendStopReceiver(sendFn); }

}  // extern "C"
