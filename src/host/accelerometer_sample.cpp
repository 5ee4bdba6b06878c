#include <cassert>

#include "host/host_state.h"
#include "host/sensor_event_handler.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace {

struct Axis {
    const PROPERTYKEY& key;
    log_format::Format<StatusText> failure;
};

constexpr Axis kAxes[3] = {
    {SENSOR_DATA_TYPE_ACCELERATION_X_G, "Cannot get accelerometer X value: %s"},
    {SENSOR_DATA_TYPE_ACCELERATION_Y_G, "Cannot get accelerometer Y value: %s"},
    {SENSOR_DATA_TYPE_ACCELERATION_Z_G, "Cannot get accelerometer Z value: %s"},
};

}  // namespace

void ReadAccelerometerSample(const SensorRecord& record, ISensorDataReport* report) noexcept {
    const AccelerometerSampleFn sampleFn = record.sampleFn;
    assert(sampleFn != nullptr && "setup refuses a null sample function");

    float g[3];
    PropVariant value;
    for (int axis = 0; axis < 3; ++axis) {
        const HRESULT status = report->GetSensorValue(kAxes[axis].key, value.Put());
        if (FAILED(status)) return LogLine(kAxes[axis].failure, HResultText(status));
        // The platform delivers VT_R8; the tag is not checked.
        g[axis] = static_cast<float>(value.get().dblVal);
        value.Clear();
    }

    // Orientations 1 and 2 turn the device's x and y axes around; z stays.
    const std::uint32_t orientation = DisplayOrientation.load(std::memory_order_relaxed);
    if (orientation == 1 || orientation == 2) {
        g[0] = -g[0];
        g[1] = -g[1];
    }
    sampleFn(g[0], g[1], g[2]);
}

}  // namespace vsn
