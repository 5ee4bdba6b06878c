// The accelerometer: the values of its data reports, their decoding into a sample, and the
// display orientation's turn of its axes. The sample path's parts are inline here, so that the
// event sink's notification compiles them in without a call; the failures' parts are out of line.
#pragma once

#include <atomic>
#include <cstdint>

#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/sensor_record.h"
#include "vsn/platform.h"

namespace vsn {

inline constexpr SensorKind kAccelerometerKind{kAccelerometerHandle, VSN_SENSOR_TYPE_ACCELEROMETER_3D};

// An accelerometer's reading in g along the device's x, y and z axes.
struct AccelerometerSample {
    float x, y, z;
};

// The display's orientation as the host set it last: 0 to 3, any other value kept as 0.
inline std::atomic<std::uint32_t> DisplayOrientation{0};
inline void SetDisplayOrientation(std::uint32_t orientation) noexcept {
    DisplayOrientation.store(orientation <= 3 ? orientation : 0, std::memory_order_relaxed);
}

// Orientations 1 and 2 turn the device's x and y axes around; z stays.
inline void TurnToDisplay(AccelerometerSample& sample) noexcept {
    const std::uint32_t orientation = DisplayOrientation.load(std::memory_order_relaxed);
    if (orientation == 1 || orientation == 2) {
        sample.x = -sample.x;
        sample.y = -sample.y;
    }
}

// A data report's value as the sample path reads it, one axis after the other into one place.
// A number holds nothing to free, so PropVariantClear always leaves it empty and the place is
// used again as it is; anything else it holds when it goes is cleared then.
class ReportValue {
public:
    // Only the tag (with the reserved word beside it, as one store) is set: all that a reader
    // and PropVariantClear look at first, and a read fills the rest.
    ReportValue() noexcept {
        value_.vt = VT_EMPTY;
        value_.wReserved1 = 0;
    }
    ~ReportValue() {
        if (value_.vt != VT_EMPTY) PropVariantClear(&value_);
    }
    ReportValue(const ReportValue&) = delete;
    ReportValue& operator=(const ReportValue&) = delete;

    const PROPVARIANT& get() const noexcept { return value_; }
    // The place for a read, while the value is empty.
    PROPVARIANT* Place() noexcept { return &value_; }
    // Empties a number.
    void ClearNumber() noexcept { PropVariantClear(&value_); }
    // Empties a number, and the holder knows it is empty without reading it back.
    void ClearLastNumber() noexcept {
        PropVariantClear(&value_);
        value_.vt = VT_EMPTY;
    }

private:
    PROPVARIANT value_;
};

// Why a decoding failed: a read of `axis` (0 to 2, x to z) with `status`, or no report at all
// (axis -1).
struct SampleFailure {
    int axis;
    HRESULT status;
};

namespace accelerometer {

// What is not a VT_R8 value, out of the sample path's way: a VT_R4 is as good (S_OK, with `g`
// set); a failed read, or a value of any other type (not a number of g), is a failure.
[[gnu::cold, gnu::noinline]] HRESULT ReadOtherAnswer(HRESULT status, const PROPVARIANT& value, float& g) noexcept;

// The value under `key`, of axis `axis`, into `g`, from a value that is empty; false, with `failure` set, when the read
// fails. On success the value holds a number, for the caller to clear.
inline bool ReadAxis(ISensorDataReport* report, const PROPERTYKEY& key, int axis, ReportValue& value, float& g,
                     SampleFailure& failure) noexcept {
    const HRESULT status = report->GetSensorValue(key, value.Place());
    // What the platform delivers.
    if (SUCCEEDED(status) && value.get().vt == VT_R8) [[likely]] {
        g = static_cast<float>(value.get().dblVal);
        return true;
    }
    failure = {axis, ReadOtherAnswer(status, value.get(), g)};
    return SUCCEEDED(failure.status);
}

}  // namespace accelerometer

// The decoding of a data report into a sample, which touches nothing but the report, `sample`
// and `failure`: reads x, y and z, each by its type, VT_R8 or VT_R4. A failed read, or a value of
// another type, costs the sample: false, with `failure` set and `sample` not to be used.
inline bool DecodeAccelerometerSample(ISensorDataReport* report, AccelerometerSample& sample,
                                      SampleFailure& failure) noexcept {
    using accelerometer::ReadAxis;
    ReportValue value;
    if (!ReadAxis(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, 0, value, sample.x, failure)) return false;
    value.ClearNumber();
    if (!ReadAxis(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G, 1, value, sample.y, failure)) return false;
    value.ClearNumber();
    if (!ReadAxis(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G, 2, value, sample.z, failure)) return false;
    value.ClearLastNumber();
    return true;
}

// A failed decoding's line: "Cannot get accelerometer X value: %s" and so on, or the missing
// report's.
[[gnu::cold, gnu::noinline]] void LogSampleFailure(const SampleFailure& failure) noexcept;

}  // namespace vsn
