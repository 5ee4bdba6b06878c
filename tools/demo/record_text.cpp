#include "demo/record_text.h"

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

double DecodeAcceleration(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(-value) / 1e6;  // negated as an integer: 0 stays +0
}

std::string DescribeRecord(const SensorMsg& msg) {
    char line[160];
    const char* name = TypeName(msg.type);
    char unknown[24];
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "type %" PRId32, msg.type);
        name = unknown;
    }
    int length = std::snprintf(line, sizeof line, "%-18s  handle %" PRId32, name, msg.handle);
    if (msg.type == AccelerometerEvent) {
        const char axes[] = {'x', 'y', 'z'};
        for (int axis = 0; axis < 3; ++axis) {
            const double g = DecodeAcceleration(msg.values[axis]);
            // NaN is spelled out by hand: printf's spelling of it differs between C libraries.
            length += std::isnan(g)
                          ? std::snprintf(line + length, sizeof line - length, "  %c %9s g", axes[axis], "nan")
                          : std::snprintf(line + length, sizeof line - length, "  %c %+9.6f g", axes[axis], g);
        }
    } else if (msg.type == SetSensorPeriod) {
        // The period is the low 32 bits of values[0] (bytes 8 to 11).
        const auto period = static_cast<std::uint32_t>(static_cast<std::uint64_t>(msg.values[0]) & 0xFFFFFFFFu);
        std::snprintf(line + length, sizeof line - length, "  period %" PRIu32 " ms", period);
    }
    return line;
}

namespace {

SensorMsg Request(std::int32_t handle, SensorMsgType type) {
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
    msg.values[0] = periodMs;
    return msg;
}

}  // namespace vsn::demo
