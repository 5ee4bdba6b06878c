#include <exception>
#include <new>
#include <optional>

#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/host_state_testing.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace {

// SetEventSink, with an exception of the platform's kept in `thrown` (the first one) and taken
// as a failure, so that the requests that came meanwhile are still applied; the export's guard
// writes its line once they are.
struct SinkSet {
    HRESULT status;
    bool threw;
};
SinkSet SetSink(ISensor* sensor, ISensorEvents* sink, std::exception_ptr& thrown) noexcept {
    try {
        return {sensor->SetEventSink(sink), false};
    } catch (...) {
        if (!thrown) thrown = std::current_exception();
        return {E_UNEXPECTED, true};
    }
}

// Applies `request` to the platform, and then each request that came meanwhile from calls that
// found this one at work (they return at once; a host function that the platform runs inside
// SetEventSink may be one), until none is left: the last request decides both the gate and the
// attachment. An enable opens before attaching, so that the first notification is not turned
// away, and a failed attach leaves the gate as it was; a failed detach leaves it closed.
void ApplyRequests(SensorRecord& record, DeliveryGate::Request request) {
    std::exception_ptr thrown;
    do {
        if (request.enable) {
            bool wasOpen = false;
            if (!record.delivery.OpenFor(request, wasOpen)) continue;
            const SinkSet set = SetSink(record.sensor.get(), record.sink.get(), thrown);
            if (FAILED(set.status)) {
                record.delivery.UndoOpen(wasOpen);
                if (!set.threw) LogLine("Cannot %s sensor: %s", "enable", HResultText(set.status));
            }
        } else {
            const SinkSet set = SetSink(record.sensor.get(), nullptr, thrown);
            if (FAILED(set.status) && !set.threw) LogLine("Cannot %s sensor: %s", "disable", HResultText(set.status));
        }
    } while (!record.delivery.FinishOrNext(request));
    if (thrown) std::rethrow_exception(thrown);
}

// A disable's wait, on every way out of it, an exception of the platform's included.
class DisableWait {
public:
    explicit DisableWait(const DeliveryGate& gate) noexcept : gate_(gate) {}
    DisableWait(const DisableWait&) = delete;
    DisableWait& operator=(const DisableWait&) = delete;
    ~DisableWait() { gate_.WaitForCallsInProgress(); }

private:
    const DeliveryGate& gate_;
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
    SetupInProgress setup(TheSensorRegistry(), kAccelerometerHandle);
    std::unique_ptr<SensorRecord> record = HostSetupSensor(kAccelerometerKind);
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
    // Its passes, if it came here from a host function, are not waited for: it may wait here.
    const Exemption exemption;
    LogLine("%s(%d, %d)", "HostEnableSensor", handle, enable);
    SensorRecord* record = TheSensorRegistry().FindSensorRecord(handle);
    if (record == nullptr) return LogLine("Enable/disable for nonexistent sensor %d", handle);

    if (enable != 0) {
        LogLine("Enabling sensor %d, handler %p", handle, record->sink.get());
    } else {
        LogLine("Disabling sensor %d", handle);
    }
    // A disable closes the gate here: from now on a notification, even from a platform that keeps
    // delivering after the detach, returns without calling the host.
    DeliveryGate::Request request;
    const bool applies = record->delivery.Ask(enable != 0, request);
    // Once a disable returns, the sample function runs on no other thread (but those that wait in
    // the library themselves); a disable from inside it does not wait for its own call.
    std::optional<DisableWait> wait;
    if (enable == 0) wait.emplace(record->delivery);
    if (applies) ApplyRequests(*record, request);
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

void OpenDeliveryForTesting(SensorRecord& record) {
    DeliveryGate::Request request;
    bool wasOpen = false;
    if (record.delivery.Ask(true, request) && record.delivery.OpenFor(request, wasOpen))
        record.delivery.FinishOrNext(request);
}

}  // namespace vsn
