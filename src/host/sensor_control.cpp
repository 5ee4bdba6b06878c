#include <new>

#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"
#include "log/status_text.h"
#include "msg/sensor_msg.h"

namespace vsn {

std::int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn) {
    // The sample path calls sampleFn without a test, so a null one never gets that far.
    if (sampleFn == nullptr) {
        LogLine("HostSetupAccelerometer No sample function");
        return 0;
    }
    std::lock_guard setup(HostSetupLock());
    SensorRegistry& registry = TheSensorRegistry();
    if (registry.FindSensorRecord(kAccelerometerHandle) != nullptr) {
        LogLine("Accelerometer sensor is already setup");
        return 0;
    }
    std::unique_ptr<SensorRecord> record = HostSetupSensor(kAccelerometerHandle, SENSOR_TYPE_ACCELEROMETER_3D);
    if (!record) return 0;
    record->sampleFn = sampleFn;
    try {
        registry.Register(kAccelerometerHandle, record.get());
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

    HRESULT status;
    if (enable != 0) {
        LogLine("Enabling sensor %d, handler %p", handle, record->sink.get());
        status = record->sensor->SetEventSink(record->sink.get());
    } else {
        LogLine("Disabling sensor %d", handle);
        status = record->sensor->SetEventSink(nullptr);
    }
    if (FAILED(status)) LogLine("Cannot %s sensor: %s", enable != 0 ? "enable" : "disable", HResultText(status));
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
    HRESULT status = CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IPortableDeviceValues, values.PutVoid());
    if (FAILED(status)) return LogLine("Cannot create PortableDeviceValues: %s", HResultText(status));
    status = values->SetUnsignedIntegerValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, interval);
    if (FAILED(status)) return LogLine("Cannot set current report interval: %s", HResultText(status));
    // The result set's per-property statuses are not read.
    status = record->sensor->SetProperties(values.get(), results.Put());
    if (FAILED(status)) LogLine("Cannot set sensor properties: %s", HResultText(status));
}

}  // namespace vsn
