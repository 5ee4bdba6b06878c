// The event sink, and with it the sample path: a data notification, the decoding of its report
// into a sample, and the call of the host's sample function. The decoding is defined here, in
// the notification's own file, so that the notification runs it without a call, and with the
// failure lines out of line, so that a sample costs three value reads, three clears and one
// call, and little else.
#include "host/sensor_event_handler.h"

#include <cassert>
#include <new>

#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/dummy_module.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace {

struct Axis {
    const PROPERTYKEY& key;
    log_format::Format<StatusText> failure;
};

constexpr Axis kAxes[3] = {
    {VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, "Cannot get accelerometer X value: %s"},
    {VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G, "Cannot get accelerometer Y value: %s"},
    {VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G, "Cannot get accelerometer Z value: %s"},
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

HRESULT SensorEventHandler::Create(SensorEventHandler** place) noexcept {
    if (place == nullptr) return E_POINTER;
    *place = nullptr;
    SensorEventHandler* handler = new (std::nothrow) SensorEventHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    *place = handler;
    return S_OK;
}

SensorEventHandler::SensorEventHandler() noexcept { TheModule().Lock(); }

SensorEventHandler::~SensorEventHandler() { TheModule().Unlock(); }

HRESULT STDMETHODCALLTYPE SensorEventHandler::QueryInterface(REFIID iid, void** place) {
    if (place == nullptr) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ISensorEvents)) {
        AddRef();
        *place = static_cast<ISensorEvents*>(this);
        return S_OK;
    }
    *place = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SensorEventHandler::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG STDMETHODCALLTYPE SensorEventHandler::Release() {
    const ULONG remaining = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) {
        // The module stays locked while the object is torn down, as the COM object wrappers of
        // the platform's class library do.
        TheModule().Lock();
        delete this;
        TheModule().Unlock();
    }
    return remaining;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnStateChanged(ISensor* sensor, SensorState state) noexcept {
    if (record_->delivery.IsOpen()) LogLine("%s(%p, %d)", "SensorEventHandler::OnStateChanged", sensor, state);
    return S_OK;
}

bool DecodeAccelerometerSample(ISensorDataReport* report, AccelerometerSample& sample) noexcept {
    PropVariant value(PropVariant::TagOnly{});
    if (!ReadAxis(report, kAxes[0], value, sample.x)) return false;
    value.ClearNumber();
    if (!ReadAxis(report, kAxes[1], value, sample.y)) return false;
    value.ClearNumber();
    if (!ReadAxis(report, kAxes[2], value, sample.z)) return false;
    value.Clear();  // and so known to be empty when the holder goes
    return true;
}

// Flattened: the decoding is compiled into the notification. Only the call of the host's
// function is a pass, which a disable waits for; the lines of a failed read come before it.
[[gnu::flatten]] HRESULT STDMETHODCALLTYPE SensorEventHandler::OnDataUpdated(ISensor*, ISensorDataReport* report) {
    SensorRecord& record = *record_;
    if (!record.delivery.IsOpen() || record.handle != kAccelerometerHandle) return S_OK;
    if (report == nullptr) [[unlikely]] {
        LogNoDataReport();
        return S_OK;
    }
    assert(record.sampleFn != nullptr && "setup refuses a null sample function");
    AccelerometerSample sample;
    if (!DecodeAccelerometerSample(report, sample)) return S_OK;
    // Orientations 1 and 2 turn the device's x and y axes around; z stays.
    const std::uint32_t orientation = DisplayOrientation.load(std::memory_order_relaxed);
    if (orientation == 1 || orientation == 2) {
        sample.x = -sample.x;
        sample.y = -sample.y;
    }
    // Counted out also when the host's function throws.
    if (const DeliveryGate::Pass pass(record.delivery); pass) record.sampleFn(sample.x, sample.y, sample.z);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnEvent(ISensor* sensor, REFGUID eventId,
                                                      IPortableDeviceValues* eventData) noexcept {
    if (!record_->delivery.IsOpen()) return S_OK;
    const GUID eventCopy = eventId;
    LogLine("%s(%p, %p, %p)", "SensorEventHandler::OnEvent", sensor, &eventCopy, eventData);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnLeave(REFSENSOR_ID) noexcept {
    if (record_->delivery.IsOpen()) LogLine("Sensor %d has disappeared", record_->handle);
    return S_OK;
}

}  // namespace vsn
