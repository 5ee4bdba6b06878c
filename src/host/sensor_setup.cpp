#include <cstring>
#include <new>

#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/sensor_event_handler.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace {

// Gives the record its own handler: the record's sink ends up as the handler's only reference.
HRESULT AttachNewHandler(SensorRecord& record) {
    SensorEventHandler* created = nullptr;
    HRESULT status = SensorEventHandler::Create(&created);
    if (FAILED(status)) {
        LogLine("Cannot create SensorEventHandler: %s", HResultText(status));
        return status;
    }
    ComPtr<SensorEventHandler> handler(created);  // count 1
    handler->SetRecord(&record);
    status = handler->QueryInterface(IID_ISensorEvents, record.sink.PutVoid());  // count 2
    handler.Reset();  // count 1, or 0 and gone when the query failed
    if (FAILED(status)) LogLine("Cannot query ISensorEvents interface: %s", HResultText(status));
    return status;
}

// The state as a number: a platform may answer a value that SensorState does not name, and
// such a value is not a valid enumerator to load.
HRESULT ReadState(ISensor* sensor, std::int32_t& state) {
    SensorState reading = SENSOR_STATE_ERROR;
    const HRESULT status = sensor->GetState(&reading);
    if (FAILED(status)) {
        LogLine("Cannot get sensor state: %s", HResultText(status));
        return status;
    }
    static_assert(sizeof reading == sizeof state);
    std::memcpy(&state, &reading, sizeof state);
    return status;
}

// Vendor and model are logged only; they never decide whether the sensor is used.
void LogVendorAndModel(ISensor* sensor) {
    PropVariant manufacturer;
    PropVariant model;
    HRESULT status = sensor->GetProperty(SENSOR_PROPERTY_MANUFACTURER, manufacturer.Put());
    if (FAILED(status)) LogLine("Cannot get sensor manufacturer: %s", HResultText(status));
    status = sensor->GetProperty(SENSOR_PROPERTY_MODEL, model.Put());
    if (FAILED(status)) LogLine("Cannot get sensor model: %s", HResultText(status));
    // A value of any other type than a wide string prints as "(null)": its string member
    // could be anything.
    LogLine("Vendor: %S, Model: %S", manufacturer.WideStringOrNull(), model.WideStringOrNull());
    manufacturer.Clear();
    model.Clear();
}

}  // namespace

std::unique_ptr<SensorRecord> HostSetupSensor(std::int32_t handle, REFGUID type) {
    // Declared in this order so that giving up releases the record (its sink, then its sensor)
    // first, then the candidate, then the collection.
    ComPtr<ISensorCollection> collection;
    ComPtr<ISensor> candidate;
    std::unique_ptr<SensorRecord> record(new (std::nothrow) SensorRecord());

    const GUID typeCopy = type;
    LogLine("%s(%d, %p)", "HostSetupSensor", handle, &typeCopy);
    if (!record) {
        LogLine("Cannot create SensorRecord: %s", HResultText(E_OUTOFMEMORY));
        return nullptr;
    }
    record->handle = handle;

    ISensorManager* manager = SensorManagerSlot().get();
    if (manager == nullptr) {
        LogLine("No sensor manager (HostInit has not succeeded)");
        return nullptr;
    }
    if (FAILED(AttachNewHandler(*record))) return nullptr;

    HRESULT status = manager->GetSensorsByType(type, collection.Put());
    if (FAILED(status)) {
        LogLine("Cannot get sensor collection: %s", HResultText(status));
        return nullptr;
    }
    ULONG count = 0;
    status = collection->GetCount(&count);
    if (FAILED(status)) {
        LogLine("Cannot get sensor count: %s", HResultText(status));
        return nullptr;
    }
    LogLine("Found %d sensors", count);

    for (ULONG index = 0; index < count; ++index) {
        status = collection->GetAt(index, candidate.Put());
        if (FAILED(status)) {
            LogLine("Cannot get accelerometer %d: %s", index, HResultText(status));
            return nullptr;
        }
        if (record->sensor.get() != candidate.get()) record->sensor = candidate;
        const bool accepted = ConfigureSensor(*record) == 1;
        candidate.Reset();
        if (accepted) {
            collection.Reset();
            return record;
        }
    }
    LogLine("No suitable sensor found");
    return nullptr;
}

std::int32_t ConfigureSensor(SensorRecord& record) {
    ISensor* sensor = record.sensor.get();

    Bstr name;
    HRESULT status = sensor->GetFriendlyName(name.Put());
    if (FAILED(status)) {
        LogLine("Cannot get friendly name for sensor: %s", HResultText(status));
        return 0;
    }
    LogLine("Trying to configure sensor '%S'", name.get());
    LogVendorAndModel(sensor);

    GUID interest = SENSOR_EVENT_DATA_UPDATED;
    status = sensor->SetEventInterest(&interest, 1);
    if (FAILED(status)) {
        LogLine("Cannot set sensor interests: %s", HResultText(status));
        return 0;
    }

    std::int32_t state = 0;
    if (FAILED(ReadState(sensor, state))) return 0;
    if (state == SENSOR_STATE_ACCESS_DENIED) {
        if (RequestSensorPermission(record.sensor) == 0) return 0;
        if (FAILED(ReadState(sensor, state))) return 0;
    }
    if (state != SENSOR_STATE_READY && state != SENSOR_STATE_INITIALIZING) {
        LogLine("Sensor is not ready for use: %d", state);
        return 0;
    }

    PropVariant interval;
    status = sensor->GetProperty(SENSOR_PROPERTY_MIN_REPORT_INTERVAL, interval.Put());
    if (FAILED(status)) {
        LogLine("Cannot get sensor minimum report interval: %s", HResultText(status));
        return 0;
    }
    // VT_UI4 in milliseconds; stored as read, with no bound or rounding.
    LogLine("Minimum sample period is %d", interval.get().ulVal);
    record.minReportInterval = interval.get().ulVal;
    return 1;
}

std::int32_t RequestSensorPermission(ComPtr<ISensor> sensor) {
    ComPtr<ISensorCollection> collection;
    HRESULT status = CoCreateInstance(CLSID_SensorCollection, nullptr, CLSCTX_INPROC_SERVER, IID_ISensorCollection,
                                      collection.PutVoid());
    if (FAILED(status)) {
        LogLine("Cannot create SensorCollection: %s", HResultText(status));
        return 0;
    }
    collection->Clear();
    collection->Add(sensor.get());
    status = SensorManagerSlot()->RequestPermissions(nullptr, collection.get(), TRUE);
    if (FAILED(status)) {
        LogLine("Cannot request sensor permissions: %s", HResultText(status));
        return 0;
    }
    return 1;
}

}  // namespace vsn
