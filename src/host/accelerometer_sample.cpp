// The sample path: a data notification on the accelerometer's sink, the decoding of its report
// into a sample, and the call of the host's sample function. Kept in one file, so that the
// notification runs the decoding without a call, and with the failure lines out of line, so
// that a sample costs three value reads, three clears and one call, and little else.
#include <cassert>

#include "host/host_state.h"
#include "host/sensor_event_handler.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"
#include "log/status_text.h"
#include "msg/sensor_msg.h"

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

// The lines of the sample path's failures, out of its way.
[[gnu::cold, gnu::noinline]] void LogReadFailure(const Axis& axis, HRESULT status) noexcept {
    LogLine(axis.failure, HResultText(status));
}

[[gnu::cold, gnu::noinline]] void LogNoDataReport() noexcept {
    LogLine("%s No data report", "SensorEventHandler::OnDataUpdated");
}

// One axis into `g`; false, after the failure's line, when the read fails.
inline bool ReadAxis(ISensorDataReport* report, const Axis& axis, PropVariant& value, float& g) noexcept {
    const HRESULT status = report->GetSensorValue(axis.key, value.Put());
    if (FAILED(status)) {
        LogReadFailure(axis, status);
        return false;
    }
    // The platform delivers VT_R8; the tag is not checked.
    g = static_cast<float>(value.get().dblVal);
    value.Clear();
    return true;
}

}  // namespace

void ReadAccelerometerSample(const SensorRecord& record, ISensorDataReport* report) noexcept {
    assert(record.sampleFn != nullptr && "setup refuses a null sample function");

    float x, y, z;
    {
        PropVariant value;
        if (!ReadAxis(report, kAxes[0], value, x)) return;
        if (!ReadAxis(report, kAxes[1], value, y)) return;
        if (!ReadAxis(report, kAxes[2], value, z)) return;
    }

    // Orientations 1 and 2 turn the device's x and y axes around; z stays.
    const std::uint32_t orientation = DisplayOrientation.load(std::memory_order_relaxed);
    if (orientation == 1 || orientation == 2) {
        x = -x;
        y = -y;
    }
    record.sampleFn(x, y, z);
}

// Flattened: the decoding is compiled into the notification.
[[gnu::flatten]] HRESULT STDMETHODCALLTYPE SensorEventHandler::OnDataUpdated(ISensor*, ISensorDataReport* report) {
    if (record_->handle != kAccelerometerHandle) return S_OK;
    if (report == nullptr) {
        LogNoDataReport();
        return S_OK;
    }
    ReadAccelerometerSample(*record_, report);
    return S_OK;
}

}  // namespace vsn
