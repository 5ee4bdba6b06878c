// A record: SensorMsgSendAccelerometerEvent through to the send function, against a function
// that fills the same struct (all 40 bytes, as the library does) with the same encoding and
// calls the same send function.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "msg/sensor_msg.h"
#include "receivers.h"
#include "sides.h"

namespace vsn::bench {
namespace {

// The encoding written out by hand: millionths of g, truncated, sign inverted, with NaN and
// out-of-range products saturated, since a plain conversion of those is undefined.
std::int64_t Encode(float g) noexcept {
    const float product = g * 1000000.0f;
    if (!(std::fabs(product) < 9223372036854775808.0f)) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(product);
}

void BaselineSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) noexcept {
    SensorMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.handle = 1;
    msg.type = AccelerometerEvent;
    msg.values[0] = Encode(x);
    msg.values[1] = Encode(y);
    msg.values[2] = Encode(z);
    sendFn(&msg);
}

// Both sides have the type of the operation behind the export (which does nothing but call it),
// no-throw guarantee included, and are called through the same pointer type.
using SendAccelerometerEventFn = decltype(&SendAccelerometerEvent);

SendAccelerometerEventFn volatile g_send[2] = {SendAccelerometerEvent, BaselineSendAccelerometerEvent};

SensorMsg g_captured;
void CaptureRecord(const SensorMsg* msg) { std::memcpy(&g_captured, msg, sizeof g_captured); }

// The two sides must send the same 40 bytes, or they would not be doing the same work.
void Prepare(int) {
    g_send[0](0.25f, -0.5f, 1.0f, CaptureRecord);
    const SensorMsg library = g_captured;
    g_send[1](0.25f, -0.5f, 1.0f, CaptureRecord);
    if (std::memcmp(&library, &g_captured, sizeof library) != 0) {
        std::fprintf(stderr, "vsn_bench: the sides send different records\n");
        std::abort();
    }
}

template <int kSide>
void RecordLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_send[kSide](0.25f, -0.5f, 1.0f, ReceiveRecord);
}

const bool g_added =
    AddSide({"record/library", Prepare, 0, RecordLoop<0>}) && AddSide({"record/baseline", Prepare, 0, RecordLoop<1>});

}  // namespace
}  // namespace vsn::bench
