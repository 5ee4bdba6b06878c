// The library as a host reaches it: loaded by its file name at run time (dlopen, LoadLibraryA)
// and used only through its eleven exports, resolved by name.
#pragma once

#include <optional>
#include <string>

#include "vexa_sensor_native.h"

namespace vsn::demo {

#define VSN_DEMO_EXPORTS(X)            \
    X(HostEnableSensor)                \
    X(HostInit)                        \
    X(HostSetOrientation)              \
    X(HostSetSensorPeriod)             \
    X(HostSetupAccelerometer)          \
    X(LoggerSetCallback)               \
    X(SensorMsgHandleMessage)          \
    X(SensorMsgInit)                   \
    X(SensorMsgSendAccelerometerEvent) \
    X(SensorMsgSendReattach)           \
    X(SensorMsgSendStopReceiver)

struct LibraryExports {
#define VSN_DEMO_MEMBER(name) decltype(&::name) name = nullptr;
    VSN_DEMO_EXPORTS(VSN_DEMO_MEMBER)
#undef VSN_DEMO_MEMBER
};

// Loads `file` and resolves every export; none, with `error` set, when the file does not load
// or an export is missing. The library is never unloaded: a loaded library keeps its sensor
// references and its attached sink for the life of the process.
std::optional<LibraryExports> LoadLibraryExports(const std::string& file, std::string& error);

}  // namespace vsn::demo
