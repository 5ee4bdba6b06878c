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

// What is not a VT_R8 value, out of the sample path's way: a VT_R4 is as good; a failed read, or
// a value of any other type (not a number of g), costs its line.
[[gnu::cold, gnu::noinline]] bool ReadOtherAnswer(const Axis& axis, HRESULT status, PropVariant& value,
                                                  float& g) noexcept {
    if (SUCCEEDED(status)) {
        if (value.get().vt == VT_R4) {
            g = value.get().fltVal;
            return true;
        }
        status = DISP_E_TYPEMISMATCH;
    }
    LogLine(axis.failure, HResultText(status));
    return false;
}

[[gnu::cold, gnu::noinline]] void LogNoDataReport() noexcept {
    LogLine("%s No data report", "SensorEventHandler::OnDataUpdated");
}

// One axis into `g`, into a value that is empty; false, after the failure's line, when the read
// fails. On success the value holds a number, for the caller to clear.
inline bool ReadAxis(ISensorDataReport* report, const Axis& axis, PropVariant& value, float& g) noexcept {
    const HRESULT status = report->GetSensorValue(axis.key, value.PutAfterClearNumber());
    // What the platform delivers.
    if (SUCCEEDED(status) && value.get().vt == VT_R8) [[likely]] {
        g = static_cast<float>(value.get().dblVal);
        return true;
    }
    return ReadOtherAnswer(axis, status, value, g);
}

}  // namespace

void ReadAccelerometerSample(const SensorRecord& record, ISensorDataReport* report) noexcept {
    assert(record.sampleFn != nullptr && "setup refuses a null sample function");

    float x, y, z;
    {
        PropVariant value(PropVariant::TagOnly{});
        if (!ReadAxis(report, kAxes[0], value, x)) return;
        value.ClearNumber();
        if (!ReadAxis(report, kAxes[1], value, y)) return;
        value.ClearNumber();
        if (!ReadAxis(report, kAxes[2], value, z)) return;
        value.Clear();  // and so known to be empty when the holder goes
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
    SensorRecord& record = *record_;
    if (!record.delivery.Enter()) return S_OK;
    if (record.handle == kAccelerometerHandle) [[likely]] {
        const CallGate::ForeignCode foreign;
        if (report != nullptr) [[likely]] ReadAccelerometerSample(record, report);
        else LogNoDataReport();
    }
    record.delivery.Leave();
    return S_OK;
}

}  // namespace vsn
