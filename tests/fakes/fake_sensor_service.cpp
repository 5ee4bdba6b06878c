/*
 * Stands in for the platform's sensor API with in-process COM objects whose answers and failures a
 * test scripts. The service registers class factories, so activations of the three classes reach
 * its manager, collections and value sets. From there the manager hands out the collection, the
 * collection hands out sensors, and a sensor sends reports to the sink attached to it. Calls that
 * go through Record are journaled, then given a status by the script, and then act only if that
 * status is a success. The service owns the fakes, so it must outlive the pointers given out,
 * while reference counts serve only to show what a client kept or released too often.
 */
#include "fakes/fake_sensor_service.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vsn::testing {

// ---- Script ----

void Script::Fail(std::string call, HRESULT status, int nth) {
    // Rules are tried in the order they were added and the first match decides, so a later rule
    // for the same call and occurrence has no effect.
    std::lock_guard lock(mutex_);
    failures_.push_back({{std::move(call), nth}, status});
}

// Positions run from 0 over all recorded calls, whatever their name, which lets a test fail each
// step of a flow in turn. Scripting the same position again replaces its status.
void Script::FailCallNumber(int position, HRESULT status) {
    std::lock_guard lock(mutex_);
    failPositions_[position] = status;
}

// Independent of the status: a call can succeed and still hand out a null pointer. Only calls that
// pass answersNull to Record take notice of it.
void Script::AnswerNull(std::string call, int nth) {
    std::lock_guard lock(mutex_);
    nullAnswers_.push_back({std::move(call), nth});
}

// The hook runs on the calling thread, after the call's status is fixed and before the fake acts
// on it. A rule added by a hook therefore affects later calls, not the one that ran it.
void Script::OnCall(std::string call, std::function<void()> hook, int nth) {
    std::lock_guard lock(mutex_);
    hooks_.push_back({{std::move(call), nth}, std::move(hook)});
}

// The counters restart along with the rules: the next call is at position 0 and is the first
// occurrence of its name.
void Script::Reset() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    nullAnswers_.clear();
    hooks_.clear();
    seen_.clear();
    position_ = 0;
    failPositions_.clear();
}

// Occurrences count from 1 for each call text, positions from 0 over all of them. For GetCount(),
// GetAt(0), GetCount(), the last call has occurrence 2 and position 2. Arguments are part of the
// text, so GetAt(0) and GetAt(1) are counted apart.
HRESULT Script::Record(const std::string& call, bool* answersNull) {
    // Journaled before the status is known, so failed calls appear in the journal too.
    TheJournal().AddCall(call);
    HRESULT status = S_OK;
    bool null = false;
    // Copies of the matching hooks, so that they can run after the lock is gone and may themselves
    // add rules or reset the script.
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(mutex_);
        const int occurrence = ++seen_[call];
        const int position = position_++;
        // A status set for the position wins over the named rules, even when it is a success.
        if (const auto scripted = failPositions_.find(position); scripted != failPositions_.end()) {
            status = scripted->second;
        } else {
            for (const Failure& failure : failures_)
                if (failure.Matches(call, occurrence)) {
                    status = failure.status;
                    break;
                }
        }
        for (const Rule& rule : nullAnswers_) null = null || rule.Matches(call, occurrence);
        for (const Hook& hook : hooks_)
            if (hook.Matches(call, occurrence)) hooks.push_back(hook.run);
    }
    // Unlocked: a hook may call back into the library, reaching this script again.
    for (const auto& hook : hooks) hook();
    if (answersNull != nullptr) *answersNull = null;
    return status;
}

// These names become part of the recorded call text, so a rule must spell them the same way, as in
// GetProperty(MODEL). An unlisted key is named by its pid alone, so two such keys with equal pids
// share a name.
std::string KeyName(const PROPERTYKEY& key) {
    const struct {
        const PROPERTYKEY& key;
        const char* name;
    } names[] = {
        {VSN_SENSOR_PROPERTY_MANUFACTURER, "MANUFACTURER"},
        {VSN_SENSOR_PROPERTY_MODEL, "MODEL"},
        {VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, "MIN_REPORT_INTERVAL"},
        {VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, "CURRENT_REPORT_INTERVAL"},
        {VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, "X"},
        {VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G, "Y"},
        {VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G, "Z"},
    };
    for (const auto& entry : names)
        if (SameKey(entry.key, key)) return entry.name;
    return "key" + std::to_string(key.pid);
}

namespace {

// The caller owns the copy and frees it with CoTaskMemFree, or through PropVariantClear. The extra
// unit is the terminator; a failed allocation gives null.
WCHAR* CoTaskCopy(const WideString& text) {
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

// A BSTR holds its length, so it keeps a zero unit inside the text as the platform's may.
BSTR BstrCopy(const WideString& text) {
    // SysAllocString measures up to the first zero, so a filler of the right length without zeros
    // is allocated and then overwritten. A text of a, zero, b gets three units this way; passed
    // directly it would get one. The copy leaves the terminator in place.
    const BSTR copy = SysAllocString(WideString(text.size(), WCHAR{'x'}).c_str());
    if (copy != nullptr) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    return copy;
}

const char* TagName(VARTYPE tag) {
    switch (tag) {
        case VT_EMPTY: return "EMPTY";
        case VT_I1: return "I1";
        case VT_UI1: return "UI1";
        case VT_I2: return "I2";
        case VT_UI2: return "UI2";
        case VT_I4: return "I4";
        case VT_UI4: return "UI4";
        case VT_INT: return "INT";
        case VT_UINT: return "UINT";
        case VT_I8: return "I8";
        case VT_UI8: return "UI8";
        case VT_R4: return "R4";
        case VT_R8: return "R8";
        case VT_BOOL: return "BOOL";
        case VT_LPWSTR: return "LPWSTR";
        case VT_BSTR: return "BSTR";
        case VT_VECTOR | VT_R8: return "VECTOR|R8";
        default: return "?";
    }
}

}  // namespace

// ---- FakeValue ----

FakeValue FakeValue::R8(double value) {
    FakeValue made(VT_R8);
    made.number_ = value;
    return made;
}

// Widening a float to double is exact, so CopyTo narrows it back to the same value.
FakeValue FakeValue::R4(float value) {
    FakeValue made(VT_R4);
    made.number_ = value;
    return made;
}

// The value is not checked against the tag's range; CopyTo narrows it. 300 with VT_UI1 is
// delivered as 44, and -1 with VT_UI8 as the largest 64-bit value, while Describe still prints the
// number given here.
FakeValue FakeValue::Integer(VARTYPE tag, std::int64_t value) {
    switch (tag) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8: break;
        default: throw std::invalid_argument("FakeValue::Integer: not an integer tag");
    }
    FakeValue made(tag);
    made.integer_ = value;
    return made;
}

FakeValue FakeValue::Bool(bool value) {
    FakeValue made(VT_BOOL);
    made.integer_ = value ? 1 : 0;
    return made;
}

FakeValue FakeValue::Text(VARTYPE tag, WideString text) {
    if (tag != VT_LPWSTR && tag != VT_BSTR) throw std::invalid_argument("FakeValue::Text: not a string tag");
    FakeValue made(tag);
    made.text_ = std::move(text);
    return made;
}

FakeValue FakeValue::Doubles(std::vector<double> values) {
    FakeValue made(VT_VECTOR | VT_R8);
    made.numbers_ = std::move(values);
    return made;
}

// Overwrites the target without clearing it, so the caller must pass one that owns nothing. On
// success the caller owns the string or array inside and releases it with PropVariantClear.
HRESULT FakeValue::CopyTo(PROPVARIANT* value) const {
    PropVariantInit(value);
    switch (tag_) {
        case VT_EMPTY: return S_OK;
        case VT_I1: value->cVal = static_cast<CHAR>(integer_); break;
        case VT_UI1: value->bVal = static_cast<UCHAR>(integer_); break;
        case VT_I2: value->iVal = static_cast<SHORT>(integer_); break;
        case VT_UI2: value->uiVal = static_cast<USHORT>(integer_); break;
        case VT_I4: value->lVal = static_cast<LONG>(integer_); break;
        case VT_UI4: value->ulVal = static_cast<ULONG>(integer_); break;
        case VT_INT: value->intVal = static_cast<INT>(integer_); break;
        case VT_UINT: value->uintVal = static_cast<UINT>(integer_); break;
        case VT_I8: value->hVal.QuadPart = integer_; break;
        case VT_UI8: value->uhVal.QuadPart = static_cast<ULONGLONG>(integer_); break;
        case VT_R4: value->fltVal = static_cast<FLOAT>(number_); break;
        case VT_R8: value->dblVal = number_; break;
        // VARIANT_TRUE is -1, not 1, so the stored 0 or 1 cannot be copied as it is.
        case VT_BOOL: value->boolVal = integer_ != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_LPWSTR:
            value->pwszVal = CoTaskCopy(text_);
            if (value->pwszVal == nullptr) return E_OUTOFMEMORY;
            break;
        case VT_BSTR:
            value->bstrVal = BstrCopy(text_);
            if (value->bstrVal == nullptr) return E_OUTOFMEMORY;
            break;
        case VT_VECTOR | VT_R8:
            // An empty vector needs no allocation: PropVariantInit has left pElems null, and the
            // count becomes 0.
            if (!numbers_.empty()) {
                value->cadbl.pElems = static_cast<DOUBLE*>(CoTaskMemAlloc(numbers_.size() * sizeof(DOUBLE)));
                if (value->cadbl.pElems == nullptr) return E_OUTOFMEMORY;
                std::memcpy(value->cadbl.pElems, numbers_.data(), numbers_.size() * sizeof(DOUBLE));
            }
            value->cadbl.cElems = static_cast<ULONG>(numbers_.size());
            break;
    }
    // The tag is set last, so after a failed allocation the value is still VT_EMPTY and clearing
    // it frees nothing.
    value->vt = tag_;
    return S_OK;
}

// Gives the tag and then the content in brackets, such as R8(0.5) or BOOL(true); an empty value is
// just EMPTY.
std::string FakeValue::Describe() const {
    std::ostringstream out;
    out << TagName(tag_);
    switch (tag_) {
        case VT_EMPTY: break;
        case VT_R4:
        case VT_R8: out << "(" << number_ << ")"; break;
        case VT_BOOL: out << (integer_ != 0 ? "(true)" : "(false)"); break;
        case VT_LPWSTR:
        case VT_BSTR:
            out << "(";
            for (const WCHAR c : text_) {
                const auto unit = static_cast<unsigned>(c);
                if (unit >= 0x20 && unit < 0x7F) out << static_cast<char>(unit);
                else out << "\\u" << std::hex << unit << std::dec;
            }
            out << ")";
            break;
        case VT_VECTOR | VT_R8:
            out << "(";
            for (std::size_t i = 0; i < numbers_.size(); ++i) out << (i == 0 ? "" : ", ") << numbers_[i];
            out << ")";
            break;
        default: out << "(" << integer_ << ")"; break;
    }
    return out.str();
}

// ---- FakeDataReport ----

FakeDataReport::FakeDataReport(FakeSensorService& service, std::string name, double x, double y, double z,
                               bool journaled)
    : FakeObject(service, std::move(name)), g_{x, y, z}, journaled_(journaled) {}

HRESULT STDMETHODCALLTYPE FakeDataReport::GetTimestamp(SYSTEMTIME*) { return E_NOTIMPL; }

// A report that is not journaled bypasses Record altogether: its reads cannot be scripted to fail
// and do not move the script's call positions.
HRESULT STDMETHODCALLTYPE FakeDataReport::GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    const std::string axis = KeyName(key);
    const HRESULT status = journaled_ ? Record("GetSensorValue(" + axis + ")") : S_OK;
    if (FAILED(status)) return status;
    // Keys other than the three axes are refused, but only after the call has been recorded.
    const int index = axis == "X" ? 0 : axis == "Y" ? 1 : axis == "Z" ? 2 : -1;
    if (index < 0) return E_INVALIDARG;
    // An answer set for the axis replaces the plain number, which lets a test deliver another
    // type. A failed copy overrides the scripted status; otherwise that status is returned, even
    // if it is S_FALSE.
    if (const std::optional<FakeValue>& answer = answers_[static_cast<std::size_t>(index)]) {
        const HRESULT copied = answer->CopyTo(value);
        return FAILED(copied) ? copied : status;
    }
    value->vt = VT_R8;
    value->dblVal = g_[index];
    return status;
}

HRESULT STDMETHODCALLTYPE FakeDataReport::GetSensorValues(IPortableDeviceKeyCollection*, IPortableDeviceValues**) {
    return E_NOTIMPL;
}

// ---- FakeSensor ----

FakeSensor::FakeSensor(FakeSensorService& service, std::string name, SensorProfile profile)
    : SensorStubs(service, std::move(name)), profile_(std::move(profile)) {}

// The returned pointer holds its own reference, so a delivery can go on using the sink while
// another thread detaches it.
ComPtr<ISensorEvents> FakeSensor::CurrentSink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_;
}

// The temporary's reference is dropped on return, so the pointer is borrowed: it is good for
// comparing, or for use while something else keeps the sink alive.
ISensorEvents* FakeSensor::sink() const { return CurrentSink().get(); }

// Calls the sink on the caller's thread with no lock held, so the sink may detach itself from
// inside the notification. True means that a sink was attached when the delivery began; the sink's
// own status is not reported.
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

// Only notifies: the sink stays attached afterwards. The id is a fixed value.
bool FakeSensor::DeliverLeave() {
    const GUID id = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const ComPtr<ISensorEvents> sink = CurrentSink();
    if (sink) sink->OnLeave(id);
    return static_cast<bool>(sink);
}

// On success the caller owns the string and frees it with SysFreeString; on a scripted failure the
// output is left untouched.
HRESULT STDMETHODCALLTYPE FakeSensor::GetFriendlyName(BSTR* name) {
    const HRESULT status = Record("GetFriendlyName()");
    if (FAILED(status)) return status;
    *name = BstrCopy(profile_.name);
    return status;
}

// Sources are tried in order: a scripted failure, an explicit answer in the profile under the
// key's name, the profile's strings, then the minimum interval.
HRESULT STDMETHODCALLTYPE FakeSensor::GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) {
    const std::string name = KeyName(key);
    const HRESULT status = Record("GetProperty(" + name + ")");
    if (FAILED(status)) return status;
    if (const auto answer = profile_.answers.find(name); answer != profile_.answers.end()) {
        const HRESULT copied = answer->second.CopyTo(value);
        return FAILED(copied) ? copied : status;
    }
    // Two kinds of absence: a null pointer means the key is not one of the string properties,
    // while an empty optional means this sensor lacks that property.
    const std::optional<WideString>* text = SameKey(key, VSN_SENSOR_PROPERTY_MANUFACTURER) ? &profile_.manufacturer
                                            : SameKey(key, VSN_SENSOR_PROPERTY_MODEL)      ? &profile_.model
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
    if (SameKey(key, VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL)) {
        value->vt = VT_UI4;
        value->ulVal = profile_.minReportInterval;
        return status;
    }
    // Remaining keys are not found, the current report interval among them, unless the profile's
    // answers supply one.
    return HRESULT(0x80070490);
}

HRESULT STDMETHODCALLTYPE FakeSensor::SetProperties(IPortableDeviceValues* values, IPortableDeviceValues** results) {
    // The fakes know each other: read the value set directly rather than through more calls.
    const auto* fake = dynamic_cast<FakeValues*>(values);
    // A value set of another type, or one without an interval, is journaled as "?" and changes no
    // interval, but the call can still succeed.
    const std::optional<ULONG> interval = fake != nullptr ? fake->reportInterval() : std::nullopt;
    bool null = false;
    const HRESULT status = Record(
        "SetProperties(" + (interval ? "CURRENT_REPORT_INTERVAL=" + std::to_string(*interval) : "?") + ")", &null);
    if (results != nullptr) *results = nullptr;
    if (FAILED(status)) return status;
    // The interval takes effect even when the script withholds the results object.
    if (interval) reportInterval_ = *interval;
    if (results != nullptr && !null) {
        // The service owns the new set; QueryInterface gives the caller its own reference to
        // release.
        FakeValues& set = service_.NewValues("results");
        set.QueryInterface(IID_PPV_ARGS(results));
    }
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::GetState(SensorState* state) {
    const HRESULT status = Record("GetState()");
    if (FAILED(status)) return status;
    // Reached only on success, so a failed read does not use up a state.
    const std::size_t read = stateReads_++;
    // The last state repeats once the list is used up: with two states, four reads give the first,
    // then the second three times. The list must hold at least one state, since an empty one has
    // no last entry.
    const std::size_t at = read < profile_.states.size() ? read : profile_.states.size() - 1;
    std::memcpy(state, &profile_.states[at], sizeof *state);
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensor::SetEventInterest(GUID* values, ULONG count) {
    // Only a request for exactly this one event counts. A later successful call with anything else
    // turns interestDeclared_ off again.
    const bool dataUpdated = count == 1 && values != nullptr && *values == VSN_SENSOR_EVENT_DATA_UPDATED;
    const HRESULT status = Record("SetEventInterest(" + std::string(dataUpdated ? "DATA_UPDATED" : "?") + ", " +
                                  std::to_string(count) + ")");
    if (SUCCEEDED(status)) interestDeclared_ = dataUpdated;
    return status;
}

// A failed call leaves the earlier sink attached. A successful one does not wait for deliveries
// under way: a thread that has already taken the sink may still call it after this returns.
HRESULT STDMETHODCALLTYPE FakeSensor::SetEventSink(ISensorEvents* sink) {
    const HRESULT status = Record(sink != nullptr ? "SetEventSink(sink)" : "SetEventSink(null)");
    if (FAILED(status)) return status;
    ComPtr<ISensorEvents> replaced;  // released outside the lock
    {
        std::lock_guard lock(sinkMutex_);
        // Dropping what may be the last reference runs the sink's own code, which could call back
        // into this sensor; moving the pointer out keeps sinkMutex_ free by then.
        replaced = std::move(sink_);
        sink_ = ComPtr<ISensorEvents>(sink);
    }
    return status;
}

// ---- FakeSensorCollection ----

FakeSensorCollection::FakeSensorCollection(FakeSensorService& service, std::string name)
    : SensorCollectionStubs(service, std::move(name)) {}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::GetAt(ULONG index, ISensor** sensor) {
    bool null = false;
    // With a scripted null, the caller sees a success status together with a null sensor.
    const HRESULT status = Record("GetAt(" + std::to_string(index) + ")", &null);
    *sensor = nullptr;
    if (FAILED(status) || null) return status;
    // Checked against the sensors really offered, not the scripted count: if GetCount answers 3
    // for one sensor, GetAt(1) fails here.
    if (index >= offered_.size()) return E_INVALIDARG;
    // This reference belongs to the caller, who must release it.
    offered_[index]->AddRef();
    *sensor = offered_[index];
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::GetCount(ULONG* count) {
    const HRESULT status = Record("GetCount()");
    if (SUCCEEDED(status)) *count = countAnswer_.value_or(static_cast<ULONG>(offered_.size()));
    return status;
}

// Added sensors go to a list of their own, which RequestPermissions reads. They do not show up in
// GetCount or GetAt, which use the offered ones.
HRESULT STDMETHODCALLTYPE FakeSensorCollection::Add(ISensor* sensor) {
    const auto* fake = dynamic_cast<FakeSensor*>(sensor);
    const HRESULT status = Record("Add(" + (fake != nullptr ? fake->name() : std::string("?")) + ")");
    if (SUCCEEDED(status)) added_.emplace_back(sensor);
    return status;
}

HRESULT STDMETHODCALLTYPE FakeSensorCollection::Clear() {
    const HRESULT status = Record("Clear()");
    if (SUCCEEDED(status)) added_.clear();
    return status;
}

// ---- FakeSensorManager ----

FakeSensorManager::FakeSensorManager(FakeSensorService& service) : SensorManagerStubs(service, "manager") {}

// The type only changes the journaled text: another type is written as "?" and still gets the
// collection. Each successful call gives the same collection object.
HRESULT STDMETHODCALLTYPE FakeSensorManager::GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** sensors) {
    const bool accelerometer = type == VSN_SENSOR_TYPE_ACCELEROMETER_3D;
    bool null = false;
    const HRESULT status =
        Record(std::string("GetSensorsByType(") + (accelerometer ? "ACCELEROMETER_3D" : "?") + ")", &null);
    *sensors = nullptr;
    if (FAILED(status) || null) return status;
    return service_.collection().QueryInterface(IID_PPV_ARGS(sensors));
}

// Journals the whole request as one text, such as RequestPermissions(no window,
// permissions1[sensor1], modal), and returns the scripted status. Sensor names are joined without
// a separator, and each added sensor must be a FakeSensor, as its name is read through the cast.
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
    : PortableDeviceValuesStubs(service, std::move(name)) {}

// Empty when the interval cannot be fetched as a VT_UI4, which SetProperties then journals as "?".
std::optional<ULONG> FakeValues::reportInterval() const {
    ULONG interval = 0;
    if (FAILED(store_.FetchScalar<ULONG>(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, VT_UI4, &interval)))
        return std::nullopt;
    return interval;
}

HRESULT STDMETHODCALLTYPE FakeValues::SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG value) {
    const HRESULT status = Record("SetUnsignedIntegerValue(" + KeyName(key) + ", " + std::to_string(value) + ")");
    if (FAILED(status)) return status;
    // A scripted success status (S_FALSE) is kept as the answer; a store that cannot keep the value
    // answers its own failure, as the platform's would.
    const HRESULT stored = store_.StoreScalar<ULONG>(key, VT_UI4, value);
    return FAILED(stored) ? stored : status;
}

// ---- FakeClassFactory ----

FakeClassFactory::FakeClassFactory(FakeSensorService& service, std::string className, const CLSID& clsid)
    : FakeObject(service, "factory(" + className + ")"), className_(std::move(className)), clsid_(clsid) {
    // Once registered, CoCreateInstance for this class in this process comes to CreateInstance
    // below. COM must already be initialised when the factory is built. Multiple use lets one
    // registration serve repeated activations.
    const HRESULT status = CoRegisterClassObject(clsid_, static_cast<IClassFactory*>(this), CLSCTX_INPROC_SERVER,
                                                 REGCLS_MULTIPLEUSE, &cookie_);
    // A zero cookie tells the destructor that there is nothing to revoke.
    if (FAILED(status)) cookie_ = 0;
}

FakeClassFactory::~FakeClassFactory() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
}

// Recorded under the client's call, CoCreateInstance, since that is what a test scripts and finds
// in the journal. A failing status or a null answer creates no object.
HRESULT STDMETHODCALLTYPE FakeClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** place) {
    bool null = false;
    const HRESULT status = service_.Record("CoCreateInstance(" + className_ + ")", &null);
    *place = nullptr;
    if (FAILED(status) || null) return status;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The manager is one shared object for the life of the service, while collections and value
    // sets are new for each activation. QueryInterface adds the reference that the client
    // receives.
    if (clsid_ == VSN_CLSID_SensorManager) return service_.manager().QueryInterface(iid, place);
    if (clsid_ == VSN_CLSID_SensorCollection) return service_.NewCollection().QueryInterface(iid, place);
    return service_.NewValues("valueset").QueryInterface(iid, place);
}

// Locks are not counted: a factory lives for as long as the service keeps it in factories_.
HRESULT STDMETHODCALLTYPE FakeClassFactory::LockServer(BOOL) { return S_OK; }

// ---- FakeSensorService ----

FakeSensorService::FakeSensorService()
    : manager_(std::make_unique<FakeSensorManager>(*this)),
      collection_(std::make_unique<FakeSensorCollection>(*this, "collection")) {
    // Registered last, when the manager and the collection that activations lead to already exist.
    factories_.push_back(std::make_unique<FakeClassFactory>(*this, "SensorManager", VSN_CLSID_SensorManager));
    factories_.push_back(std::make_unique<FakeClassFactory>(*this, "SensorCollection", VSN_CLSID_SensorCollection));
    factories_.push_back(
        std::make_unique<FakeClassFactory>(*this, "PortableDeviceValues", VSN_CLSID_PortableDeviceValues));
}

FakeSensorService::~FakeSensorService() {
    // Revoked first, so that no new activation can reach a service that is being taken down.
    factories_.clear();
    // Detach sinks the test left attached, as the platform would when it goes: unscripted, so
    // that the detach goes through and runs no hook of a test that has ended.
    script_.Reset();
    // Goes through the ordinary call, so each sensor's detach is journaled, even where no sink was
    // attached.
    for (auto& sensor : sensors_) sensor->SetEventSink(nullptr);
}

// Names count from 1: sensor1, sensor2. The returned reference stays valid as more are added,
// because the vector holds pointers. The list is not locked, so sensors should be added before
// other threads use the service.
FakeSensor& FakeSensorService::AddSensor(SensorProfile profile) {
    sensors_.push_back(
        std::make_unique<FakeSensor>(*this, "sensor" + std::to_string(sensors_.size() + 1), std::move(profile)));
    // From here on the sensor is counted by GetCount and handed out by GetAt.
    collection_->Offer(sensors_.back().get());
    return *sensors_.back();
}

// The report stays alive until the service goes, so a delivery on another thread may use it
// without a reference of its own. As with sensors, the list is not locked.
FakeDataReport& FakeSensorService::MakeReport(double x, double y, double z, bool journaled) {
    reports_.push_back(
        std::make_unique<FakeDataReport>(*this, "report" + std::to_string(reports_.size() + 1), x, y, z, journaled));
    return *reports_.back();
}

FakeValues& FakeSensorService::NewValues(const char* prefix) {
    // Value sets are created inside client calls, which may come from several threads.
    std::lock_guard lock(createdMutex_);
    // Result sets and value sets are numbered apart although they share one list: creating
    // valueset, results, valueset gives valueset1, results1, valueset2.
    const int number = std::string(prefix) == "results" ? ++resultSets_ : ++valueSets_;
    values_.push_back(std::make_unique<FakeValues>(*this, prefix + std::to_string(number)));
    return *values_.back();
}

// Separate from the collection of offered sensors: these are the ones a client creates for itself,
// named permissions1 and onwards.
FakeSensorCollection& FakeSensorService::NewCollection() {
    std::lock_guard lock(createdMutex_);
    createdCollections_.push_back(
        std::make_unique<FakeSensorCollection>(*this, "permissions" + std::to_string(createdCollections_.size() + 1)));
    return *createdCollections_.back();
}

// Visits each fake with its own type, so the visitor must accept them all. The lock is held for
// the created sets and collections, so a visitor must not create either. Factories are left out.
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

// Keyed by name, which relies on the numbering to keep names distinct. The counts are a snapshot
// and may be out of date at once if other threads still hold or release fakes.
std::map<std::string, long> FakeSensorService::Counts() const {
    std::map<std::string, long> counts;
    ForEachFake([&](const auto& fake) { counts[fake.name()] = fake.refs(); });
    return counts;
}

// Returns names rather than a flag, so a failing test can tell which object was released too
// often.
std::vector<std::string> FakeSensorService::OverReleased() const {
    std::vector<std::string> names;
    ForEachFake([&](const auto& fake) {
        if (fake.overReleased()) names.push_back(fake.name());
    });
    return names;
}

}  // namespace vsn::testing
