#include <cstdint>
#include <cstring>
#include <new>

#include "com/identifiers.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/sensor_event_handler.h"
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
    status = handler.As(record.sink);  // count 2
    handler.Reset();                   // count 1, or 0 and gone when the query failed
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

// The minimum report interval in milliseconds: a VT_UI4 as it is, any other integer that fits
// 32 unsigned bits converted; anything else is a type mismatch.
HRESULT IntervalOf(const PROPVARIANT& value, std::uint32_t& interval) {
    std::int64_t number;
    switch (value.vt) {
        case VT_UI4: interval = value.ulVal; return S_OK;
        case VT_UI1: number = value.bVal; break;
        case VT_UI2: number = value.uiVal; break;
        case VT_UINT: number = value.uintVal; break;
        case VT_I1: number = value.cVal; break;
        case VT_I2: number = value.iVal; break;
        case VT_I4: number = value.lVal; break;
        case VT_INT: number = value.intVal; break;
        case VT_I8: number = value.hVal.QuadPart; break;
        case VT_UI8:
            if (value.uhVal.QuadPart > UINT32_MAX) return DISP_E_TYPEMISMATCH;
            interval = static_cast<std::uint32_t>(value.uhVal.QuadPart);
            return S_OK;
        default: return DISP_E_TYPEMISMATCH;
    }
    if (number < 0 || number > INT64_C(0xFFFFFFFF)) return DISP_E_TYPEMISMATCH;
    interval = static_cast<std::uint32_t>(number);
    return S_OK;
}

// Vendor and model are logged only; they never decide whether the sensor is used.
void LogVendorAndModel(ISensor* sensor) {
    PropVariant manufacturer;
    PropVariant model;
    HRESULT status = sensor->GetProperty(VSN_SENSOR_PROPERTY_MANUFACTURER, manufacturer.Put());
    if (FAILED(status)) LogLine("Cannot get sensor manufacturer: %s", HResultText(status));
    status = sensor->GetProperty(VSN_SENSOR_PROPERTY_MODEL, model.Put());
    if (FAILED(status)) LogLine("Cannot get sensor model: %s", HResultText(status));
    // A value of any other type than a wide string (VT_LPWSTR or VT_BSTR) prints as "(null)":
    // its string member could be anything.
    LogLine("Vendor: %S, Model: %S", manufacturer.WideStringOrNull(), model.WideStringOrNull());
    manufacturer.Clear();
    model.Clear();
}

// Asks the user, through `manager`, for access to `sensor` (modal, no parent window); 1 when
// the request succeeded.
std::int32_t RequestSensorPermission(ISensorManager& manager, ComPtr<ISensor> sensor) {
    ComPtr<ISensorCollection> collection;
    HRESULT status = WithObject(
        CoCreateInstance(VSN_CLSID_SensorCollection, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(collection.Put())),
        collection);
    if (FAILED(status)) {
        LogLine("Cannot create SensorCollection: %s", HResultText(status));
        return 0;
    }
    collection->Clear();
    collection->Add(sensor.get());
    // Modal: the platform may run a message loop here, and so host code, which may call any
    // export; no lock of the library is held.
    status = manager.RequestPermissions(nullptr, collection.get(), TRUE);
    if (FAILED(status)) {
        LogLine("Cannot request sensor permissions: %s", HResultText(status));
        return 0;
    }
    return 1;
}

}  // namespace

std::unique_ptr<SensorRecord> HostSetupSensor(const SensorKind& kind) {
    const std::int32_t handle = kind.handle;
    const GUID& type = kind.type;
    // Declared in this order so that giving up releases the record (its sink, then its sensor)
    // first, then the candidate, then the collection, then the manager.
    ComPtr<ISensorManager> manager;
    ComPtr<ISensorCollection> collection;
    ComPtr<ISensor> candidate;
    std::unique_ptr<SensorRecord> record(new (std::nothrow) SensorRecord());

    const GUID typeCopy = type;
    LogLine("%s(%d, %p)", "HostSetupSensor", handle, &typeCopy);
    if (!record) {
        LogLine("Cannot create SensorRecord: %s", HResultText(E_OUTOFMEMORY));
        return nullptr;
    }
    record->kind = &kind;
    record->handle = handle;

    // The setup's own reference: HostInit may replace or empty the slot while the setup runs.
    manager = TheSensorManagerSlot().Get();
    if (!manager) {
        LogLine("No sensor manager (HostInit has not succeeded)");
        return nullptr;
    }
    if (FAILED(AttachNewHandler(*record))) return nullptr;

    HRESULT status = WithObject(manager->GetSensorsByType(type, collection.Put()), collection);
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
        status = WithObject(collection->GetAt(index, candidate.Put()), candidate);
        if (FAILED(status)) {
            LogLine("Cannot get accelerometer %d: %s", index, HResultText(status));
            return nullptr;
        }
        if (record->sensor.get() != candidate.get()) record->sensor = candidate;
        const bool accepted = ConfigureSensor(*record, *manager.get()) == 1;
        candidate.Reset();
        if (accepted) {
            collection.Reset();
            return record;
        }
    }
    LogLine("No suitable sensor found");
    return nullptr;
}

std::int32_t ConfigureSensor(SensorRecord& record, ISensorManager& manager) {
    ISensor* sensor = record.sensor.get();

    Bstr name;
    HRESULT status = sensor->GetFriendlyName(name.Put());
    if (FAILED(status)) {
        LogLine("Cannot get friendly name for sensor: %s", HResultText(status));
        return 0;
    }
    LogLine("Trying to configure sensor '%S'", name.get());
    LogVendorAndModel(sensor);

    GUID interest = VSN_SENSOR_EVENT_DATA_UPDATED;
    status = sensor->SetEventInterest(&interest, 1);
    if (FAILED(status)) {
        LogLine("Cannot set sensor interests: %s", HResultText(status));
        return 0;
    }

    std::int32_t state = 0;
    if (FAILED(ReadState(sensor, state))) return 0;
    if (state == SENSOR_STATE_ACCESS_DENIED) {
        if (RequestSensorPermission(manager, record.sensor) == 0) return 0;
        if (FAILED(ReadState(sensor, state))) return 0;
    }
    if (state != SENSOR_STATE_READY && state != SENSOR_STATE_INITIALIZING) {
        LogLine("Sensor is not ready for use: %d", state);
        return 0;
    }

    PropVariant interval;
    status = sensor->GetProperty(VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, interval.Put());
    std::uint32_t milliseconds = 0;
    if (SUCCEEDED(status)) status = IntervalOf(interval.get(), milliseconds);
    if (FAILED(status)) {
        LogLine("Cannot get sensor minimum report interval: %s", HResultText(status));
        return 0;
    }
    // Stored as read, with no bound or rounding.
    LogLine("Minimum sample period is %d", milliseconds);
    record.minReportInterval = milliseconds;
    return 1;
}

}  // namespace vsn
