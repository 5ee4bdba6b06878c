#include "fakes/fake_sensor_service.h"

#include <cstring>

namespace vsn::testing {

// ---- Script ----

void Script::Fail(std::string call, HRESULT status, int nth) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(call), status, nth});
}

void Script::FailCallNumber(int position, HRESULT status) {
    std::lock_guard lock(mutex_);
    failPositions_[position] = status;
}

void Script::Reset() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    seen_.clear();
    position_ = 0;
    failPositions_.clear();
}

HRESULT Script::Record(const std::string& call) {
    TheJournal().AddCall(call);
    std::lock_guard lock(mutex_);
    const int occurrence = ++seen_[call];
    const int position = position_++;
    if (const auto scripted = failPositions_.find(position); scripted != failPositions_.end()) return scripted->second;
    for (const Rule& rule : rules_)
        if (rule.call == call && (rule.nth == 0 || rule.nth == occurrence)) return rule.status;
    return S_OK;
}

std::string KeyName(const PROPERTYKEY& key) {
    const struct {
        const PROPERTYKEY& key;
        const char* name;
    } names[] = {
        {SENSOR_PROPERTY_MANUFACTURER, "MANUFACTURER"},
        {SENSOR_PROPERTY_MODEL, "MODEL"},
        {SENSOR_PROPERTY_MIN_REPORT_INTERVAL, "MIN_REPORT_INTERVAL"},
        {SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, "CURRENT_REPORT_INTERVAL"},
        {SENSOR_DATA_TYPE_ACCELERATION_X_G, "X"},
        {SENSOR_DATA_TYPE_ACCELERATION_Y_G, "Y"},
        {SENSOR_DATA_TYPE_ACCELERATION_Z_G, "Z"},
    };
    for (const auto& entry : names)
        if (SameKey(entry.key, key)) return entry.name;
    return "key" + std::to_string(key.pid);
}

namespace {

WCHAR* CoTaskCopy(const WideString& text) {
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

}  // namespace

// ---- FakeDataReport ----

FakeDataReport::FakeDataReport(FakeSensorService& service, std::string name, double x, double y, double z,
                               bool journaled)
    : FakeObject(service, std::move(name), IID_ISensorDataReportInterface), g_{x, y, z}, journaled_(journaled) {}

HRESULT STDMETHODCALLTYPE FakeDataReport::GetTimestamp(SYSTEMTIME*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeDataReport::GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    const std::string axis = KeyName(key);
    const HRESULT status = journaled_ ? Record("GetSensorValue(" + axis + ")") : S_OK;
    if (FAILED(status)) return status;
    const int index = axis == "X" ? 0 : axis == "Y" ? 1 : axis == "Z" ? 2 : -1;
    if (index < 0) return E_INVALIDARG;
    value->vt = VT_R8;
    value->dblVal = g_[index];
    return status;
}

HRESULT STDMETHODCALLTYPE FakeDataReport::GetSensorValues(IPortableDeviceKeyCollection*, IPortableDeviceValues**) {
    return E_NOTIMPL;
}

// ---- FakeSensor ----

FakeSensor::FakeSensor(FakeSensorService& service, std::string name, SensorProfile profile)
    : FakeObject(service, std::move(name), IID_ISensorInterface), profile_(std::move(profile)) {}

ComPtr<ISensorEvents> FakeSensor::CurrentSink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_;
}

ISensorEvents* FakeSensor::sink() const { return CurrentSink().get(); }

bool FakeSensor::DeliverData(ISensorDataReport* report) {
    const ComPtr<ISensorEvents> sink = CurrentSink();
    if (sink) sink->OnDataUpdated(this, report);
    return static_cast<bool>(sink);
}

bool FakeSensor::DeliverStateChanged(SensorState state) {
    const ComPtr<ISensorEvents> sink = CurrentSink();
    if (sink) sink->OnStateChanged(this, state);
    return static_cast<bool>(sink);
}

bool FakeSensor::DeliverEvent(REFGUID eventId) {
    const ComPtr<ISensorEvents> sink = CurrentSink();
    if (sink) sink->OnEvent(this, eventId, nullptr);
    return static_cast<bool>(sink);
}

bool FakeSensor::DeliverLeave() {
    const GUID id = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const ComPtr<ISensorEvents> sink = CurrentSink();
    if (sink) sink->OnLeave(id);
    return static_cast<bool>(sink);
}

HRESULT STDMETHODCALLTYPE FakeSensor::GetID(SENSOR_ID*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensor::GetCategory(SENSOR_CATEGORY_ID*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensor::GetType(SENSOR_TYPE_ID*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensor::GetFriendlyName(BSTR* name) {
    const HRESULT status = Record("GetFriendlyName()");
    if (FAILED(status)) return status;
    *name = SysAllocString(profile_.name.c_str());
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) {
    const HRESULT status = Record("GetProperty(" + KeyName(key) + ")");
    if (FAILED(status)) return status;
    const std::optional<WideString>* text = SameKey(key, SENSOR_PROPERTY_MANUFACTURER) ? &profile_.manufacturer
                                            : SameKey(key, SENSOR_PROPERTY_MODEL)      ? &profile_.model
                                                                                       : nullptr;
    if (text != nullptr) {
        if (!text->has_value()) return HRESULT(0x80070490);  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
        if (profile_.stringType == VT_LPWSTR) {
            value->vt = VT_LPWSTR;
            value->pwszVal = CoTaskCopy(**text);
        } else {
            value->vt = profile_.stringType;  // a number where a string was expected
            value->ulVal = 0x2A;
        }
        return status;
    }
    if (SameKey(key, SENSOR_PROPERTY_MIN_REPORT_INTERVAL)) {
        value->vt = VT_UI4;
        value->ulVal = profile_.minReportInterval;
        return status;
    }
    return HRESULT(0x80070490);
}

HRESULT STDMETHODCALLTYPE FakeSensor::GetProperties(IPortableDeviceKeyCollection*, IPortableDeviceValues**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeSensor::GetSupportedDataFields(IPortableDeviceKeyCollection**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensor::SetProperties(IPortableDeviceValues* values, IPortableDeviceValues** results) {
    // The fakes know each other: read the value set directly rather than through more calls.
    const auto* fake = dynamic_cast<FakeValues*>(values);
    const std::optional<ULONG> interval = fake != nullptr ? fake->reportInterval() : std::nullopt;
    const HRESULT status =
        Record("SetProperties(" + (interval ? "CURRENT_REPORT_INTERVAL=" + std::to_string(*interval) : "?") + ")");
    if (results != nullptr) *results = nullptr;
    if (FAILED(status)) return status;
    if (interval) reportInterval_ = *interval;
    if (results != nullptr) {
        FakeValues& set = service_.NewValues("results");
        set.QueryInterface(IID_IPortableDeviceValues, reinterpret_cast<void**>(results));
    }
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::SupportsDataField(REFPROPERTYKEY, VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensor::GetState(SensorState* state) {
    const HRESULT status = Record("GetState()");
    if (FAILED(status)) return status;
    const std::size_t at = stateReads_ < profile_.states.size() ? stateReads_ : profile_.states.size() - 1;
    ++stateReads_;
    std::memcpy(state, &profile_.states[at], sizeof *state);
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::GetData(ISensorDataReport**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensor::SupportsEvent(REFGUID, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensor::GetEventInterest(GUID**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensor::SetEventInterest(GUID* values, ULONG count) {
    const bool dataUpdated = count == 1 && values != nullptr && *values == SENSOR_EVENT_DATA_UPDATED;
    const HRESULT status =
        Record("SetEventInterest(" + std::string(dataUpdated ? "DATA_UPDATED" : "?") + ", " + std::to_string(count) + ")");
    if (SUCCEEDED(status)) interestDeclared_ = dataUpdated;
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::SetEventSink(ISensorEvents* sink) {
    const HRESULT status = Record(sink != nullptr ? "SetEventSink(sink)" : "SetEventSink(null)");
    if (FAILED(status)) return status;
    ComPtr<ISensorEvents> replaced;  // released outside the lock
    {
        std::lock_guard lock(sinkMutex_);
        replaced = std::move(sink_);
        sink_ = ComPtr<ISensorEvents>(sink);
    }
    return status;
}

// ---- FakeSensorCollection ----

FakeSensorCollection::FakeSensorCollection(FakeSensorService& service, std::string name)
    : FakeObject(service, std::move(name), IID_ISensorCollection) {}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::GetAt(ULONG index, ISensor** sensor) {
    const HRESULT status = Record("GetAt(" + std::to_string(index) + ")");
    *sensor = nullptr;
    if (FAILED(status)) return status;
    if (index >= offered_.size()) return E_INVALIDARG;
    offered_[index]->AddRef();
    *sensor = offered_[index];
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::GetCount(ULONG* count) {
    const HRESULT status = Record("GetCount()");
    if (SUCCEEDED(status)) *count = countAnswer_.value_or(static_cast<ULONG>(offered_.size()));
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::Add(ISensor* sensor) {
    const auto* fake = dynamic_cast<FakeSensor*>(sensor);
    const HRESULT status = Record("Add(" + (fake != nullptr ? fake->name() : std::string("?")) + ")");
    if (SUCCEEDED(status)) added_.emplace_back(sensor);
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::Remove(ISensor*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensorCollection::RemoveByID(REFSENSOR_ID) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensorCollection::Clear() {
    const HRESULT status = Record("Clear()");
    if (SUCCEEDED(status)) added_.clear();
    return status;
}

// ---- FakeSensorManager ----

FakeSensorManager::FakeSensorManager(FakeSensorService& service)
    : FakeObject(service, "manager", IID_ISensorManager) {}

HRESULT STDMETHODCALLTYPE FakeSensorManager::GetSensorsByCategory(REFSENSOR_CATEGORY_ID, ISensorCollection**) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeSensorManager::GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** sensors) {
    const bool accelerometer = type == SENSOR_TYPE_ACCELEROMETER_3D;
    const HRESULT status = Record(std::string("GetSensorsByType(") + (accelerometer ? "ACCELEROMETER_3D" : "?") + ")");
    *sensors = nullptr;
    if (FAILED(status)) return status;
    return service_.collection().QueryInterface(IID_ISensorCollection, reinterpret_cast<void**>(sensors));
}

HRESULT STDMETHODCALLTYPE FakeSensorManager::GetSensorByID(REFSENSOR_ID, ISensor**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeSensorManager::SetEventSink(ISensorManagerEvents*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE FakeSensorManager::RequestPermissions(HWND parent, ISensorCollection* sensors, BOOL modal) {
    const auto* fake = dynamic_cast<FakeSensorCollection*>(sensors);
    std::string what = fake != nullptr ? fake->name() : std::string("?");
    if (fake != nullptr) {
        what += "[";
        for (const ComPtr<ISensor>& sensor : fake->added()) what += dynamic_cast<FakeSensor*>(sensor.get())->name();
        what += "]";
    }
    return Record("RequestPermissions(" + std::string(parent == nullptr ? "no window" : "window") + ", " + what + ", " +
                  (modal ? "modal" : "modeless") + ")");
}

// ---- FakeValues ----

FakeValues::FakeValues(FakeSensorService& service, std::string name)
    : FakeObject(service, std::move(name), IID_IPortableDeviceValues) {}

HRESULT STDMETHODCALLTYPE FakeValues::SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG value) {
    const HRESULT status = Record("SetUnsignedIntegerValue(" + KeyName(key) + ", " + std::to_string(value) + ")");
    if (SUCCEEDED(status) && SameKey(key, SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL)) reportInterval_ = value;
    return status;
}

HRESULT STDMETHODCALLTYPE FakeValues::GetCount(DWORD*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetAt(const DWORD, PROPERTYKEY*, PROPVARIANT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetValue(REFPROPERTYKEY, const PROPVARIANT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetValue(REFPROPERTYKEY, PROPVARIANT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetStringValue(REFPROPERTYKEY, LPCWSTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetStringValue(REFPROPERTYKEY, LPWSTR*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetUnsignedIntegerValue(REFPROPERTYKEY, ULONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetSignedIntegerValue(REFPROPERTYKEY, const LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetSignedIntegerValue(REFPROPERTYKEY, LONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetUnsignedLargeIntegerValue(REFPROPERTYKEY, const ULONGLONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetUnsignedLargeIntegerValue(REFPROPERTYKEY, ULONGLONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetSignedLargeIntegerValue(REFPROPERTYKEY, const LONGLONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetSignedLargeIntegerValue(REFPROPERTYKEY, LONGLONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetFloatValue(REFPROPERTYKEY, const FLOAT) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetFloatValue(REFPROPERTYKEY, FLOAT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetErrorValue(REFPROPERTYKEY, const HRESULT) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetErrorValue(REFPROPERTYKEY, HRESULT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetKeyValue(REFPROPERTYKEY, REFPROPERTYKEY) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetKeyValue(REFPROPERTYKEY, PROPERTYKEY*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetBoolValue(REFPROPERTYKEY, const BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetBoolValue(REFPROPERTYKEY, BOOL*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetIUnknownValue(REFPROPERTYKEY, IUnknown*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetIUnknownValue(REFPROPERTYKEY, IUnknown**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetGuidValue(REFPROPERTYKEY, REFGUID) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetGuidValue(REFPROPERTYKEY, GUID*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetBufferValue(REFPROPERTYKEY, BYTE*, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetBufferValue(REFPROPERTYKEY, BYTE**, DWORD*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetIPortableDeviceValuesValue(REFPROPERTYKEY, IPortableDeviceValues*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::GetIPortableDeviceValuesValue(REFPROPERTYKEY, IPortableDeviceValues**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::SetIPortableDevicePropVariantCollectionValue(REFPROPERTYKEY, IPortableDevicePropVariantCollection*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::GetIPortableDevicePropVariantCollectionValue(REFPROPERTYKEY, IPortableDevicePropVariantCollection**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::SetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY, IPortableDeviceKeyCollection*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::GetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY, IPortableDeviceKeyCollection**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::SetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY, IPortableDeviceValuesCollection*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::GetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY, IPortableDeviceValuesCollection**) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeValues::RemoveValue(REFPROPERTYKEY) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::CopyValuesFromPropertyStore(IPropertyStore*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::CopyValuesToPropertyStore(IPropertyStore*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE FakeValues::Clear() { return E_NOTIMPL; }

// ---- FakeClassFactory ----

FakeClassFactory::FakeClassFactory(FakeSensorService& service, std::string className, const CLSID& clsid)
    : FakeObject(service, "factory(" + className + ")", IID_IClassFactoryInterface),
      className_(std::move(className)),
      clsid_(clsid) {
    const HRESULT status = CoRegisterClassObject(clsid_, static_cast<IClassFactory*>(this), CLSCTX_INPROC_SERVER,
                                                 REGCLS_MULTIPLEUSE, &cookie_);
    if (FAILED(status)) cookie_ = 0;
}

FakeClassFactory::~FakeClassFactory() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
}

HRESULT STDMETHODCALLTYPE FakeClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** place) {
    const HRESULT status = service_.Record("CoCreateInstance(" + className_ + ")");
    *place = nullptr;
    if (FAILED(status)) return status;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (clsid_ == CLSID_SensorManager) return service_.manager().QueryInterface(iid, place);
    if (clsid_ == CLSID_SensorCollection) return service_.NewCollection().QueryInterface(iid, place);
    return service_.NewValues("valueset").QueryInterface(iid, place);
}

HRESULT STDMETHODCALLTYPE FakeClassFactory::LockServer(BOOL) { return S_OK; }

// ---- FakeSensorService ----

FakeSensorService::FakeSensorService()
    : manager_(std::make_unique<FakeSensorManager>(*this)),
      collection_(std::make_unique<FakeSensorCollection>(*this, "collection")) {
    factories_.push_back(std::make_unique<FakeClassFactory>(*this, "SensorManager", CLSID_SensorManager));
    factories_.push_back(std::make_unique<FakeClassFactory>(*this, "SensorCollection", CLSID_SensorCollection));
    factories_.push_back(std::make_unique<FakeClassFactory>(*this, "PortableDeviceValues", CLSID_PortableDeviceValues));
}

FakeSensorService::~FakeSensorService() {
    factories_.clear();
    // Detach sinks the test left attached, as the platform would when it goes.
    for (auto& sensor : sensors_) sensor->SetEventSink(nullptr);
}

FakeSensor& FakeSensorService::AddSensor(SensorProfile profile) {
    sensors_.push_back(std::make_unique<FakeSensor>(*this, "sensor" + std::to_string(sensors_.size() + 1), std::move(profile)));
    collection_->Offer(sensors_.back().get());
    return *sensors_.back();
}

FakeDataReport& FakeSensorService::MakeReport(double x, double y, double z, bool journaled) {
    reports_.push_back(
        std::make_unique<FakeDataReport>(*this, "report" + std::to_string(reports_.size() + 1), x, y, z, journaled));
    return *reports_.back();
}

FakeValues& FakeSensorService::NewValues(const char* prefix) {
    std::lock_guard lock(createdMutex_);
    const int number = std::string(prefix) == "results" ? ++resultSets_ : ++valueSets_;
    values_.push_back(std::make_unique<FakeValues>(*this, prefix + std::to_string(number)));
    return *values_.back();
}

FakeSensorCollection& FakeSensorService::NewCollection() {
    std::lock_guard lock(createdMutex_);
    createdCollections_.push_back(
        std::make_unique<FakeSensorCollection>(*this, "permissions" + std::to_string(createdCollections_.size() + 1)));
    return *createdCollections_.back();
}

template <typename Visit>
void FakeSensorService::ForEachFake(Visit visit) const {
    visit(*manager_);
    visit(*collection_);
    for (const auto& sensor : sensors_) visit(*sensor);
    for (const auto& report : reports_) visit(*report);
    std::lock_guard lock(createdMutex_);
    for (const auto& values : values_) visit(*values);
    for (const auto& collection : createdCollections_) visit(*collection);
}

std::map<std::string, long> FakeSensorService::Counts() const {
    std::map<std::string, long> counts;
    ForEachFake([&](const auto& fake) { counts[fake.name()] = fake.refs(); });
    return counts;
}

std::vector<std::string> FakeSensorService::OverReleased() const {
    std::vector<std::string> names;
    ForEachFake([&](const auto& fake) {
        if (fake.overReleased()) names.push_back(fake.name());
    });
    return names;
}

}  // namespace vsn::testing
