#include <new>

#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace {

// The registry's setup in progress, from BeginSetup: ended on every way out, registering the
// record only when Register is called.
class SetupInProgress {
public:
    explicit SetupInProgress(std::int32_t handle) noexcept : handle_(handle) {}
    SetupInProgress(const SetupInProgress&) = delete;
    SetupInProgress& operator=(const SetupInProgress&) = delete;
    ~SetupInProgress() {
        if (!ended_) TheSensorRegistry().EndSetup(handle_, nullptr);
    }

    // May throw std::bad_alloc, with the setup ended and nothing registered.
    void Register(SensorRecord* record) {
        ended_ = true;
        TheSensorRegistry().EndSetup(handle_, record);
    }

private:
    std::int32_t handle_;
    bool ended_ = false;
};

}  // namespace

std::int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn) {
    // The sample path calls sampleFn without a test, so a null one never gets that far.
    if (sampleFn == nullptr) {
        LogLine("HostSetupAccelerometer No sample function");
        return 0;
    }
    // One setup at a time, and one success per load, also for a call from a host function
    // that runs inside a setup (a log line, or a message loop of the permission request).
    switch (TheSensorRegistry().BeginSetup(kAccelerometerHandle)) {
        case SensorRegistry::Setup::AlreadySetUp: LogLine("Accelerometer sensor is already setup"); return 0;
        case SensorRegistry::Setup::InProgress: LogLine("Accelerometer sensor setup is in progress"); return 0;
        case SensorRegistry::Setup::Begun: break;
    }
    SetupInProgress setup(kAccelerometerHandle);
    std::unique_ptr<SensorRecord> record = HostSetupSensor(kAccelerometerHandle, VSN_SENSOR_TYPE_ACCELEROMETER_3D);
    if (!record) return 0;
    record->sampleFn = sampleFn;
    try {
        setup.Register(record.get());
    } catch (const std::bad_alloc&) {
        // The record goes, releasing its sink and sensor.
        LogLine("Cannot register sensor %d: %s", kAccelerometerHandle, HResultText(E_OUTOFMEMORY));
        return 0;
    }
    record.release();  // owned by the registry's lifetime from here on
    return 1;
}

void HostEnableSensor(std::int32_t handle, std::int32_t enable) {
    LogLine("%s(%d, %d)", "HostEnableSensor", handle, enable);
    SensorRecord* record = TheSensorRegistry().FindSensorRecord(handle);
    if (record == nullptr) return LogLine("Enable/disable for nonexistent sensor %d", handle);

    if (enable != 0) {
        LogLine("Enabling sensor %d, handler %p", handle, record->sink.get());
        // Open before attaching, so that the first notification is not turned away.
        record->delivery.Open();
        const HRESULT status = record->sensor->SetEventSink(record->sink.get());
        if (SUCCEEDED(status)) return;
        // Not attached: the record stays disabled, as after a disable.
        record->delivery.Close();
        LogLine("Cannot %s sensor: %s", "enable", HResultText(status));
    } else {
        LogLine("Disabling sensor %d", handle);
        // Closed first: from here on a notification, even from a platform that keeps
        // delivering after the detach, returns without calling the host.
        record->delivery.Close();
        const HRESULT status = record->sensor->SetEventSink(nullptr);
        if (FAILED(status)) LogLine("Cannot %s sensor: %s", "disable", HResultText(status));
    }
    // Once this returns, the sample function runs on no other thread; a disable from inside it
    // does not wait for its own call.
    record->delivery.WaitForCallsInProgress();
}

void HostSetSensorPeriod(std::int32_t handle, std::uint32_t period) {
    LogLine("%s(%d, %d)", "HostSetSensorPeriod", handle, period);
    SensorRecord* record = TheSensorRegistry().FindSensorRecord(handle);
    if (record == nullptr) return LogLine("Setting period for nonexistent sensor %d", handle);

    // Never below the sensor's minimum; 0 asks for the minimum.
    const std::uint32_t interval = period > record->minReportInterval ? period : record->minReportInterval;

    // Declared in this order so the result set is released before the value set.
    ComPtr<IPortableDeviceValues> values;
    ComPtr<IPortableDeviceValues> results;
    HRESULT status = WithObject(
        CoCreateInstance(VSN_CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(values.Put())),
        values);
    if (FAILED(status)) return LogLine("Cannot create PortableDeviceValues: %s", HResultText(status));
    status = values->SetUnsignedIntegerValue(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, interval);
    if (FAILED(status)) return LogLine("Cannot set current report interval: %s", HResultText(status));
    // The result set's per-property statuses are not read.
    status = record->sensor->SetProperties(values.get(), results.Put());
    if (FAILED(status)) LogLine("Cannot set sensor properties: %s", HResultText(status));
}

}  // namespace vsn
