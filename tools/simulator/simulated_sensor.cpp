/*
 * Implements a sensor whose own thread samples a signal once an interval, wraps the sample in a
 * data report and passes it to the attached sink. Attaching and detaching the sink starts and
 * stops that thread, and a generation number tells a running thread whether it is still the
 * current one. Callers and the thread share their state under one mutex, with a condition variable
 * to cut a wait short. The sensor must already be held by a reference when a sink is attached,
 * since the thread takes and later drops one of its own.
 */
#include "simulator/simulated_sensor.h"

#include <algorithm>
#include <system_error>

#include "simulator/simulated_data_report.h"
#include "simulator/simulated_values.h"
#include "simulator/simulator_ids.h"

namespace vsn::sim {

namespace {

// A PROPVARIANT copy of a wide string, for GetProperty's caller to clear.
HRESULT WideStringValue(const WCHAR* text, PROPVARIANT* value) {
    // Only points at the constant text, so it must not be cleared: that would free memory that was
    // never allocated. The caller owns the copy.
    PROPVARIANT borrowed;
    PropVariantInit(&borrowed);
    borrowed.vt = VT_LPWSTR;
    borrowed.pwszVal = const_cast<WCHAR*>(text);
    return CopyPropVariant(borrowed, value);
}

HRESULT UnsignedValue(ULONG number, PROPVARIANT* value) {
    value->vt = VT_UI4;
    value->ulVal = number;
    return S_OK;
}

bool IsAccelerationKey(REFPROPERTYKEY key) {
    return SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G) || SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G) ||
           SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G);
}

}  // namespace

SimulatedSensor::SimulatedSensor(std::shared_ptr<Census> census, std::uint32_t noiseStart)
    : SensorStubs(std::move(census), ObjectKind::Sensor), signal_(noiseStart) {}

SimulatedSensor::~SimulatedSensor() {
    // A report thread holds a reference on the sensor, so none of ours can still run here; a
    // thread stopped from inside a notification was detached already.
    if (reporter_.joinable()) reporter_.detach();
}

void SimulatedSensor::StopReporting() { SetEventSink(nullptr); }

ULONG SimulatedSensor::reportInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

bool SimulatedSensor::sinkAttached() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
}

// The handle is moved out as soon as a stop is asked for, so this can be false while the old
// thread is still finishing its last notification.
bool SimulatedSensor::reporting() const {
    std::lock_guard lock(mutex_);
    return reporter_.joinable();
}

std::uint64_t SimulatedSensor::reportsDelivered() const {
    std::lock_guard lock(mutex_);
    return reportsDelivered_;
}

// ---- Identity and properties ----

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetID(SENSOR_ID* id) {
    if (id == nullptr) return E_POINTER;
    *id = kSimulatedAccelerometerId;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetCategory(SENSOR_CATEGORY_ID* category) {
    if (category == nullptr) return E_POINTER;
    *category = VSN_SENSOR_CATEGORY_MOTION;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetType(SENSOR_TYPE_ID* type) {
    if (type == nullptr) return E_POINTER;
    *type = VSN_SENSOR_TYPE_ACCELEROMETER_3D;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetFriendlyName(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(AccelerometerProfile::kFriendlyName);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    // Initialised before any lookup, so an unknown key still leaves the caller a value that can be
    // cleared.
    PropVariantInit(value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_MANUFACTURER))
        return WideStringValue(AccelerometerProfile::kManufacturer, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_MODEL)) return WideStringValue(AccelerometerProfile::kModel, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_FRIENDLY_NAME))
        return WideStringValue(AccelerometerProfile::kFriendlyName, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL))
        return UnsignedValue(AccelerometerProfile::kMinReportInterval, value);
    // reportInterval() takes the lock itself, so `mutex_` must not be held here.
    if (SameKey(key, VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL)) return UnsignedValue(reportInterval(), value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_TYPE)) {
        PROPVARIANT borrowed;
        PropVariantInit(&borrowed);
        borrowed.vt = VT_CLSID;
        borrowed.puuid = const_cast<GUID*>(&VSN_SENSOR_TYPE_ACCELEROMETER_3D);
        return CopyPropVariant(borrowed, value);
    }
    return kNotFound;
}

// Handles each key separately and records its result in `outcome`. With an interval of 100 as
// VT_UI4 and a model name, the interval is applied, the model gets kNotSupported, and the call
// returns S_FALSE. An interval already applied stays in force if a later GetAt fails.
HRESULT STDMETHODCALLTYPE SimulatedSensor::SetProperties(IPortableDeviceValues* values,
                                                         IPortableDeviceValues** results) {
    if (results != nullptr) *results = nullptr;
    if (values == nullptr) return E_POINTER;
    try {
        DWORD count = 0;
        HRESULT status = values->GetCount(&count);
        if (FAILED(status)) return status;
        ComPtr<SimulatedValues> outcome = MakeComObject<SimulatedValues>(census());
        bool allSet = true;
        for (DWORD index = 0; index < count; ++index) {
            PROPERTYKEY key{};
            PropVariant value;
            status = values->GetAt(index, &key, value.Put());
            if (FAILED(status)) return status;
            HRESULT result = kNotSupported;  // the only writable property is the report interval
            if (SameKey(key, VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL)) {
                result = value.get().vt == VT_UI4 ? S_OK : E_INVALIDARG;
                if (SUCCEEDED(result)) ApplyReportInterval(value.get().ulVal);
            }
            outcome->SetErrorValue(key, result);
            allSet = allSet && SUCCEEDED(result);
        }
        if (results != nullptr) outcome->QueryInterface(IID_PPV_ARGS(results));
        // S_FALSE still passes SUCCEEDED, so a caller has to look at `results` to learn which keys
        // were refused. An empty set gives S_OK.
        return allSet ? S_OK : S_FALSE;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

ULONG SimulatedSensor::ApplyReportInterval(ULONG requested) {
    // Requests of 0 and 10 both give 16; 100 stays 100.
    const ULONG interval = std::max(requested, AccelerometerProfile::kMinReportInterval);
    {
        std::lock_guard lock(mutex_);
        interval_ = interval;
        // Without the flag the wait's predicate would stay false, and the thread would sleep on to
        // the old due time.
        intervalChanged_ = true;
    }
    wake_.notify_all();
    return interval;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::SupportsDataField(REFPROPERTYKEY key, VARIANT_BOOL* supported) {
    if (supported == nullptr) return E_POINTER;
    *supported = IsAccelerationKey(key) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetState(SensorState* state) {
    if (state == nullptr) return E_POINTER;
    *state = SENSOR_STATE_READY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetData(ISensorDataReport** report) {
    if (report == nullptr) return E_POINTER;
    *report = nullptr;
    // The signal is shared with the report thread, so sampling needs the lock.
    std::lock_guard lock(mutex_);
    ComPtr<ISensorDataReport> made = MakeReportLocked();
    if (!made) return E_OUTOFMEMORY;
    // The caller gets a reference of its own; the one in `made` goes on return.
    return made->QueryInterface(IID_PPV_ARGS(report));
}

// ---- Events ----

HRESULT STDMETHODCALLTYPE SimulatedSensor::SupportsEvent(REFGUID eventId, VARIANT_BOOL* supported) {
    if (supported == nullptr) return E_POINTER;
    *supported = eventId == VSN_SENSOR_EVENT_DATA_UPDATED ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// An empty list is a success with a null array and count 0. Otherwise the caller owns the array
// and frees it with CoTaskMemFree.
HRESULT STDMETHODCALLTYPE SimulatedSensor::GetEventInterest(GUID** values, ULONG* count) {
    if (values == nullptr || count == nullptr) return E_POINTER;
    *values = nullptr;
    *count = 0;
    std::lock_guard lock(mutex_);
    if (interest_.empty()) return S_OK;
    auto* copy = static_cast<GUID*>(CoTaskMemAlloc(interest_.size() * sizeof(GUID)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::copy(interest_.begin(), interest_.end(), copy);
    *values = copy;
    *count = static_cast<ULONG>(interest_.size());
    return S_OK;
}

// A count of 0 clears the list. Report does not consult the list when it delivers.
HRESULT STDMETHODCALLTYPE SimulatedSensor::SetEventInterest(GUID* values, ULONG count) {
    if (values == nullptr && count != 0) return E_POINTER;
    try {
        std::vector<GUID> interest(values, values + count);
        std::lock_guard lock(mutex_);
        interest_.swap(interest);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Attaching to an idle sensor starts a thread, and detaching stops it. Replacing one sink by
// another keeps the running thread and its schedule.
HRESULT STDMETHODCALLTYPE SimulatedSensor::SetEventSink(ISensorEvents* sink) {
    ComPtr<ISensorEvents> replaced;  // released only after the report thread has stopped
    std::thread finished;
    try {
        std::lock_guard lock(mutex_);
        if (sink != nullptr && !reporter_.joinable()) {
            // A fresh number keeps an older thread from carrying on. If thread 1 detaches inside
            // its notification (2) and attaches a new sink there (3), it finds 3 instead of 1
            // afterwards and leaves.
            const std::uint64_t generation = ++generation_;
            intervalChanged_ = false;
            // The new thread needs the mutex first, so it cannot look at `sink_` before it is
            // stored below.
            reporter_ = std::thread(&SimulatedSensor::Report, this, generation, ComPtr<ISensor>(this));
        } else if (sink == nullptr && reporter_.joinable()) {
            ++generation_;
            // Moved out so that the join can happen without the lock; the thread needs the mutex
            // to leave its loop, and joining under it would deadlock.
            finished = std::move(reporter_);
        }
        replaced = std::move(sink_);
        sink_ = ComPtr<ISensorEvents>(sink);
    } catch (const std::system_error&) {
        return E_OUTOFMEMORY;  // no thread could be started; the sink stays as it was
    }
    wake_.notify_all();
    if (finished.joinable()) {
        if (finished.get_id() == std::this_thread::get_id()) {
            finished.detach();  // inside a notification: the thread ends when it returns
        } else {
            finished.join();
        }
    }
    return S_OK;
}

// Time counts from the sensor's construction, so the signal runs on across detaches and interval
// changes. Null means the report could not be made: GetData returns E_OUTOFMEMORY, and Report
// skips that delivery.
ComPtr<ISensorDataReport> SimulatedSensor::MakeReportLocked() {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const Acceleration sample = signal_.SampleAt(seconds);
    try {
        ComPtr<SimulatedDataReport> report = MakeComObject<SimulatedDataReport>(census(), sample);
        return ComPtr<ISensorDataReport>(report.get());
    } catch (...) {
        return nullptr;
    }
}

void SimulatedSensor::Report(std::uint64_t generation, ComPtr<ISensor> keepAlive) {
    // `keepAlive` holds the sensor until the thread is done with it; the platform calls sinks
    // on threads of the multithreaded apartment.
    static_cast<void>(keepAlive);
    // Kept because only a successful call may be balanced by CoUninitialize.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        std::unique_lock lock(mutex_);
        Clock::time_point previous = Clock::now();
        while (generation_ == generation) {
            const Clock::time_point due = previous + std::chrono::milliseconds(interval_);
            // False means the due time came with no stop and no interval change, so a report is
            // due.
            const bool woken =
                wake_.wait_until(lock, due, [&] { return generation_ != generation || intervalChanged_; });
            if (woken) {
                // Stopped, or a new interval: the next report is due that interval after the
                // previous one (at once, when that time has passed already).
                if (generation_ == generation) intervalChanged_ = false;
                // `previous` is untouched: with the last report at 1000 ms and the interval
                // changed from 16 to 100, the next is due at 1100.
                continue;
            }
            // Own references keep both objects alive while unlocked, even if SetEventSink replaces
            // the sink meanwhile.
            ComPtr<ISensorEvents> sink = sink_;
            ComPtr<ISensorDataReport> report = MakeReportLocked();
            // The sink may call back into the sensor, and SetEventSink takes this same mutex.
            lock.unlock();
            const bool deliver = sink && report;
            if (deliver) sink->OnDataUpdated(this, report.get());
            // Both are dropped before relocking, since a last release can run the sink's own code.
            report.Reset();
            sink.Reset();
            lock.lock();
            if (deliver) ++reportsDelivered_;
            // One interval after the last due time keeps the rate steady; after a stall (a slow
            // sink) the schedule starts again from now instead of catching up in a burst.
            const Clock::time_point now = Clock::now();
            // With an interval of 16 and a report due at 1016, a sink done at 1020 leaves the next
            // due at 1032. One done at 1040 is 24 late, so the next is due at 1056.
            previous = now - due > std::chrono::milliseconds(interval_) ? now : due;
        }
    }
    if (SUCCEEDED(joined)) CoUninitialize();
}

}  // namespace vsn::sim
