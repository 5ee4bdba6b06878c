// Dispatch: SensorMsgHandleMessage with a valid SetSensorPeriod record, against a switch on
// the type and one call to the same period callback.
#include <cstring>

#include "msg/msg_dispatch.h"
#include "receivers.h"
#include "sides.h"

namespace vsn::bench {

// The baseline's callback slots, as a host would keep them; not static, so the compiler cannot
// assume what they hold.
SensorEnableFn g_baselineEnableFn = nullptr;
SensorPeriodFn g_baselinePeriodFn = nullptr;

namespace {

void BaselineDispatch(const SensorMsg* msg) noexcept {
    switch (msg->type) {
        case EnableSensor: return g_baselineEnableFn(msg->handle, 1);
        case DisableSensor: return g_baselineEnableFn(msg->handle, 0);
        case SetSensorPeriod: return g_baselinePeriodFn(msg->handle, static_cast<std::uint32_t>(msg->values[0]));
        default: return;
    }
}

// Both sides have the type of the operation behind the export (which does nothing but call it),
// no-throw guarantee included, and are called through the same pointer type.
using DispatchFn = decltype(&HandleReceiverRecord);

DispatchFn volatile g_dispatch[2] = {HandleReceiverRecord, BaselineDispatch};

SensorMsg g_record;

void Prepare(int) {
    std::memset(&g_record, 0, sizeof g_record);
    g_record.handle = 1;
    g_record.type = SetSensorPeriod;
    g_record.values[0] = 16;
    InstallMessageCallbacks(ReceiveEnable, ReceivePeriod);
    g_baselineEnableFn = ReceiveEnable;
    g_baselinePeriodFn = ReceivePeriod;
}

template <int kSide>
void DispatchLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_dispatch[kSide](&g_record);
}

const bool g_added = AddSide({"dispatch/library", Prepare, 0, DispatchLoop<0>}) &&
                     AddSide({"dispatch/baseline", Prepare, 0, DispatchLoop<1>});

}  // namespace
}  // namespace vsn::bench
