/*
 * Turns a sensor record into one line of text and builds the request records. The text is
 * assembled in a buffer the caller supplies, piece by piece, with the type choosing which values
 * follow the name and handle; the string form wraps the same writer around a stack buffer.
 */
#include "demo/record_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vsn::demo {

const char* TypeName(std::int32_t type) {
    switch (type) {
        case AccelerometerEvent: return "AccelerometerEvent";
        case Reattach: return "Reattach";
        case EnableSensor: return "EnableSensor";
        case DisableSensor: return "DisableSensor";
        case SetSensorPeriod: return "SetSensorPeriod";
        case StopReceiver: return "StopReceiver";
        default: return nullptr;
    }
}

// The minimum is tested first because negating it would overflow. A stored 999812 becomes
// -0.999812.
double DecodeAcceleration(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(-value) / 1e6;  // negated as an integer: 0 stays +0
}

std::size_t WriteRecordText(const SensorMsg& msg, char* out, std::size_t size) {
    // Without this, `size - 1` below would wrap to a huge limit.
    if (size == 0) return 0;
    const char* name = TypeName(msg.type);
    char unknown[24];
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "type %" PRId32, msg.type);
        name = unknown;
    }
    // Each piece is cut at the end of `out`, and the length never passes it.
    std::size_t length = 0;
    // snprintf returns the length it wanted, not what it wrote. With `size` 10 and a wanted 30,
    // the length stops at 9, and later pieces have room for the null alone.
    const auto advance = [&](int written) {
        if (written > 0) length = std::min(size - 1, length + static_cast<std::size_t>(written));
    };
    // The width of 18 is the length of "AccelerometerEvent", the longest name.
    advance(std::snprintf(out, size, "%-18s  handle %" PRId32, name, msg.handle));
    if (msg.type == AccelerometerEvent) {
        const char axes[] = {'x', 'y', 'z'};
        for (int axis = 0; axis < 3; ++axis) {
            const double g = DecodeAcceleration(msg.values[axis]);
            // NaN is spelled out by hand: printf's spelling of it differs between C libraries.
            advance(std::isnan(g) ? std::snprintf(out + length, size - length, "  %c %9s g", axes[axis], "nan")
                                  : std::snprintf(out + length, size - length, "  %c %+9.6f g", axes[axis], g));
        }
    } else if (msg.type == SetSensorPeriod) {
        // The period is the low 32 bits of values[0] (bytes 8 to 11).
        const auto period = static_cast<std::uint32_t>(static_cast<std::uint64_t>(msg.values[0]) & 0xFFFFFFFFu);
        advance(std::snprintf(out + length, size - length, "  period %" PRIu32 " ms", period));
    }
    return length;
}

std::string DescribeRecord(const SensorMsg& msg) {
    char line[kRecordTextChars];
    return std::string(line, WriteRecordText(msg, line, sizeof line));
}

namespace {

SensorMsg Request(std::int32_t handle, SensorMsgType type) {
    // Value-initialised, so fields a request does not use go out as 0.
    SensorMsg msg{};
    msg.handle = handle;
    msg.type = type;
    return msg;
}

}  // namespace

SensorMsg EnableRequest(std::int32_t handle) { return Request(handle, EnableSensor); }
SensorMsg DisableRequest(std::int32_t handle) { return Request(handle, DisableSensor); }

SensorMsg PeriodRequest(std::int32_t handle, std::uint32_t periodMs) {
    SensorMsg msg = Request(handle, SetSensorPeriod);
    // Widened without a sign: 4294967295 stays positive, and the low 32 bits read by
    // WriteRecordText give it back.
    msg.values[0] = periodMs;
    return msg;
}

}  // namespace vsn::demo
