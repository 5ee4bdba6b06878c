/*
 * Converts between raw records and the receiver library's events, and events into text. The byte
 * layout is left to the library's decode and encode calls. WriteRecordText does the formatting in
 * the caller's buffer, and DescribeRecord wraps it for callers that want a string.
 */
#include "demo/view/record_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace vsn::demo {

const char* TypeName(std::int32_t type) {
    switch (type) {
        case VSN_RECV_ACCELEROMETER_EVENT: return "AccelerometerEvent";
        case VSN_RECV_REATTACH: return "Reattach";
        case VSN_RECV_ENABLE_SENSOR: return "EnableSensor";
        case VSN_RECV_DISABLE_SENSOR: return "DisableSensor";
        case VSN_RECV_SET_SENSOR_PERIOD: return "SetSensorPeriod";
        case VSN_RECV_STOP_RECEIVER: return "StopReceiver";
        default: return nullptr;
    }
}

VsnRecvEvent DecodeRecord(const WireRecord& record) {
    VsnRecvEvent event;
    VsnRecvDecode(record.data(), record.size(), &event);  // any status: the viewer shows what came
    return event;
}

std::uint32_t PeriodOf(const VsnRecvEvent& record) {
    // The mask drops the upper half: a first value of 0x700000064 gives 0x64, a period of 100 ms.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(record.raw[0]) & 0xFFFFFFFFu);
}

std::size_t WriteRecordText(const VsnRecvEvent& record, char* out, std::size_t size) {
    // With a size of 0 there is no room even for the null, and `size - 1` below would wrap.
    if (size == 0) return 0;
    const char* name = TypeName(record.type);
    // The longest text, "type -2147483648", takes 17 characters with its null.
    char unknown[24];
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "type %" PRId32, record.type);
        name = unknown;
    }
    // Each piece is cut at the end of `out`, and the length never passes it.
    std::size_t length = 0;
    // snprintf returns the length the whole text would have had, not what it stored. With a size
    // of 10, a first piece of 28 characters sets the length to 9; later pieces then get one char,
    // room for the null alone. A negative result leaves the length as it was.
    const auto advance = [&](int written) {
        if (written > 0) length = std::min(size - 1, length + static_cast<std::size_t>(written));
    };
    // The column is as wide as the longest name, "AccelerometerEvent", with its 18 characters.
    advance(std::snprintf(out, size, "%-18s  handle %" PRId32, name, record.handle));
    if (record.type == VSN_RECV_ACCELEROMETER_EVENT) {
        const char axes[] = {'x', 'y', 'z'};
        const double values[] = {record.x, record.y, record.z};
        for (int axis = 0; axis < 3; ++axis) {
            // Nine characters hold a sign, one digit, the point and six decimals, as in
            // "-0.999812"; "nan" is padded to the same width.
            const double g = values[axis];
            // NaN is spelled out by hand: printf's spelling of it differs between C libraries.
            advance(std::isnan(g) ? std::snprintf(out + length, size - length, "  %c %9s g", axes[axis], "nan")
                                  : std::snprintf(out + length, size - length, "  %c %+9.6f g", axes[axis], g));
        }
    } else if (record.type == VSN_RECV_SET_SENSOR_PERIOD) {
        advance(std::snprintf(out + length, size - length, "  period %" PRIu32 " ms", PeriodOf(record)));
    }
    return length;
}

std::string DescribeRecord(const VsnRecvEvent& record) {
    char line[kRecordTextChars];
    // WriteRecordText runs as an argument, so `line` is filled before the string copies from it.
    return std::string(line, WriteRecordText(record, line, sizeof line));
}

WireRecord EnableRequest(std::int32_t handle) {
    WireRecord record;
    // The encoder receives a pointer without a size, so WireRecord must be large enough for what
    // the library writes; the same holds for the two requests below.
    VsnRecvEncodeEnable(handle, record.data());
    return record;
}

WireRecord DisableRequest(std::int32_t handle) {
    WireRecord record;
    VsnRecvEncodeDisable(handle, record.data());
    return record;
}

WireRecord PeriodRequest(std::int32_t handle, std::uint32_t periodMs) {
    WireRecord record;
    VsnRecvEncodeSetPeriod(handle, periodMs, record.data());
    return record;
}

}  // namespace vsn::demo
