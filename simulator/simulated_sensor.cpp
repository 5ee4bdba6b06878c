#include "simulator/simulated_sensor.h"

#include <algorithm>
#include <system_error>

#include "simulator/service_thread.h"
#include "simulator/simulated_data_report.h"
#include "simulator/simulated_values.h"
#include "simulator/simulator_ids.h"

namespace vsn::sim {

namespace {

// A PROPVARIANT copy of a wide string, for GetProperty's caller to clear; a string the sensor
// was described without is not found.
HRESULT WideStringValue(const std::optional<WideString>& text, PROPVARIANT* value) {
    if (!text) return kNotFound;
    PROPVARIANT borrowed;
    PropVariantInit(&borrowed);
    borrowed.vt = VT_LPWSTR;
    borrowed.pwszVal = const_cast<WCHAR*>(text->c_str());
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

// Sensor 1 has kSimulatedAccelerometerId; the others count on from it.
SENSOR_ID IdOf(std::int32_t number) {
    SENSOR_ID id = kSimulatedAccelerometerId;
    id.Data1 += static_cast<unsigned long>(number - 1);
    return id;
}

// The interval a request puts in force: never below the minimum, 0 asking for it.
ULONG InForce(ULONG requested, ULONG minimum) { return std::max(requested, minimum); }

}  // namespace

SimulatedSensor::SimulatedSensor(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures,
                                 std::int32_t number, AccelerometerDescription description)
    : SensorStubs(std::move(census), ObjectKind::Sensor, std::move(failures)),
      number_(number),
      id_(IdOf(number)),
      description_(std::move(description)),
      state_(description_.state),
      interval_(description_.minReportInterval) {}

SimulatedSensor::~SimulatedSensor() {
    // A stream thread holds a reference on the sensor, so none of ours can still run here but
    // the one whose release this is, or one that has ended.
    if (streamer_.joinable()) Finish(std::move(streamer_));
}

// ---- The service's side ----

bool SimulatedSensor::Deliver(const Acceleration& reading) {
    ComPtr<ISensorEvents> sink;
    {
        std::lock_guard lock(mutex_);
        if (left_) return false;
        sink = BeginReportLocked(reading);
    }
    if (!sink) return false;
    return Report(std::move(sink), reading);
}

ComPtr<ISensorEvents> SimulatedSensor::BeginReportLocked(const Acceleration& reading) {
    last_ = reading;
    if (sink_) ++reportsUnderWay_;
    return sink_;
}

bool SimulatedSensor::Report(ComPtr<ISensorEvents> sink, const Acceleration& reading) {
    ComPtr<ISensorDataReport> report = MakeReport(reading);
    const bool delivered = static_cast<bool>(report);
    if (delivered) sink->OnDataUpdated(this, report.get());
    // Both are let go before the report counts as returned: once a replacement of the sink has
    // returned, no report holds the old one.
    report.Reset();
    sink.Reset();
    EndReport(delivered);
    return delivered;
}

void SimulatedSensor::EndReport(bool delivered) {
    {
        std::lock_guard lock(mutex_);
        --reportsUnderWay_;
        if (delivered) ++reportsDelivered_;
    }
    reported_.notify_all();
}

void SimulatedSensor::ReplaceSink(ComPtr<ISensorEvents> sink) {
    {
        std::unique_lock lock(mutex_);
        sink_.Swap(sink);
        if (sink_) ++attachments_;
        if (sink && !OnServiceThread()) reported_.wait(lock, [&] { return reportsUnderWay_ == 0; });
    }
    wake_.notify_all();
    // `sink`, the old one, is released here, after the lock.
}

bool SimulatedSensor::StartStream(std::unique_ptr<ReportSource> source) {
    std::thread replaced;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        if (left_) return false;
        replaced = EndStreamLocked();
        try {
            const std::uint64_t generation = ++generation_;
            source_ = std::move(source);
            streamStart_ = Clock::now();
            intervalChanged_ = false;
            streamer_ = std::thread(&SimulatedSensor::Stream, this, generation, ComPtr<ISensor>(this));
            started = true;
        } catch (const std::system_error&) {
            ++generation_;
            source_.reset();
        }
    }
    wake_.notify_all();
    Finish(std::move(replaced));
    return started;
}

void SimulatedSensor::StopStream() {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        finished = EndStreamLocked();
    }
    wake_.notify_all();
    Finish(std::move(finished));
}

std::thread SimulatedSensor::EndStreamLocked() {
    ++generation_;
    source_.reset();
    return std::move(streamer_);
}

void SimulatedSensor::Finish(std::thread finished) {
    if (!finished.joinable()) return;
    if (finished.get_id() == std::this_thread::get_id()) {
        finished.detach();  // inside one of its reports: the thread ends when the report returns
    } else {
        finished.join();
    }
}

void SimulatedSensor::ChangeState(SensorState state) {
    ComPtr<ISensorEvents> sink;
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        sink = sink_;
    }
    if (sink) sink->OnStateChanged(this, state);
}

bool SimulatedSensor::Leave() {
    ComPtr<ISensorEvents> sink;
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        if (left_) return false;
        left_ = true;
        finished = EndStreamLocked();
        sink = sink_;
    }
    wake_.notify_all();
    Finish(std::move(finished));
    if (sink) sink->OnLeave(id_);
    return true;
}

void SimulatedSensor::DetachSink() { ReplaceSink(nullptr); }

HRESULT SimulatedSensor::RequestPermission() {
    {
        std::lock_guard lock(mutex_);
        ++permissionRequests_;
        if (state_ != SENSOR_STATE_ACCESS_DENIED) return S_OK;
    }
    switch (description_.permission) {
        case AccelerometerDescription::Permission::Grant: ChangeState(SENSOR_STATE_READY); return S_OK;
        case AccelerometerDescription::Permission::Deny: return kAccessDenied;
        case AccelerometerDescription::Permission::Fail: break;
    }
    return E_FAIL;
}

bool SimulatedSensor::left() const {
    std::lock_guard lock(mutex_);
    return left_;
}

bool SimulatedSensor::sinkAttached() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(sink_);
}

bool SimulatedSensor::streaming() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(source_);
}

SensorState SimulatedSensor::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

ULONG SimulatedSensor::reportInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

ULONG SimulatedSensor::requestedInterval() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

std::uint64_t SimulatedSensor::reportsDelivered() const {
    std::lock_guard lock(mutex_);
    return reportsDelivered_;
}

long SimulatedSensor::permissionRequests() const {
    std::lock_guard lock(mutex_);
    return permissionRequests_;
}

// ---- Identity and properties ----

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetID(SENSOR_ID* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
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
    *name = nullptr;
    if (const HRESULT failed = Injected(Call::GetFriendlyName); FAILED(failed)) return failed;
    if (!description_.name) return kNotFound;
    *name = SysAllocString(description_.name->c_str());
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    PropVariantInit(value);
    if (const HRESULT failed = Injected(Call::GetProperty); FAILED(failed)) return failed;
    if (SameKey(key, VSN_SENSOR_PROPERTY_MANUFACTURER)) return WideStringValue(description_.manufacturer, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_MODEL)) return WideStringValue(description_.model, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_FRIENDLY_NAME)) return WideStringValue(description_.name, value);
    if (SameKey(key, VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL))
        return UnsignedValue(description_.minReportInterval, value);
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

HRESULT STDMETHODCALLTYPE SimulatedSensor::SetProperties(IPortableDeviceValues* values,
                                                         IPortableDeviceValues** results) {
    if (results != nullptr) *results = nullptr;
    if (const HRESULT failed = Injected(Call::SetProperties); FAILED(failed)) return failed;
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
                if (SUCCEEDED(result)) {
                    const ULONG requested = value.get().ulVal;
                    {
                        std::lock_guard lock(mutex_);
                        requested_ = requested;
                        interval_ = InForce(requested, description_.minReportInterval);
                        intervalChanged_ = true;
                    }
                    wake_.notify_all();
                }
            }
            outcome->SetErrorValue(key, result);
            allSet = allSet && SUCCEEDED(result);
        }
        if (results != nullptr) outcome->QueryInterface(IID_PPV_ARGS(results));
        return allSet ? S_OK : S_FALSE;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::SupportsDataField(REFPROPERTYKEY key, VARIANT_BOOL* supported) {
    if (supported == nullptr) return E_POINTER;
    *supported = IsAccelerationKey(key) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetState(SensorState* state) {
    if (state == nullptr) return E_POINTER;
    if (const HRESULT failed = Injected(Call::GetState); FAILED(failed)) return failed;
    *state = this->state();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedSensor::GetData(ISensorDataReport** report) {
    if (report == nullptr) return E_POINTER;
    *report = nullptr;
    Acceleration reading;
    {
        std::lock_guard lock(mutex_);
        reading = last_;
    }
    ComPtr<ISensorDataReport> made = MakeReport(reading);
    if (!made) return E_OUTOFMEMORY;
    return made->QueryInterface(IID_PPV_ARGS(report));
}

// ---- Events ----

HRESULT STDMETHODCALLTYPE SimulatedSensor::SupportsEvent(REFGUID eventId, VARIANT_BOOL* supported) {
    if (supported == nullptr) return E_POINTER;
    *supported = eventId == VSN_SENSOR_EVENT_DATA_UPDATED ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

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

HRESULT STDMETHODCALLTYPE SimulatedSensor::SetEventInterest(GUID* values, ULONG count) {
    if (const HRESULT failed = Injected(Call::SetEventInterest); FAILED(failed)) return failed;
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

HRESULT STDMETHODCALLTYPE SimulatedSensor::SetEventSink(ISensorEvents* sink) {
    if (const HRESULT failed = Injected(Call::SetEventSink); FAILED(failed)) return failed;
    ReplaceSink(ComPtr<ISensorEvents>(sink));
    return S_OK;
}

ComPtr<ISensorDataReport> SimulatedSensor::MakeReport(const Acceleration& reading) {
    try {
        ComPtr<SimulatedDataReport> report = MakeComObject<SimulatedDataReport>(census(), reading, failures());
        return ComPtr<ISensorDataReport>(report.get());
    } catch (...) {
        return nullptr;
    }
}

void SimulatedSensor::Stream(std::uint64_t generation, ComPtr<ISensor> keepAlive) {
    // `keepAlive` holds the sensor until the thread is done with it; the platform calls sinks
    // on threads of the multithreaded apartment.
    static_cast<void>(keepAlive);
    const ServiceThreadMark mark;
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        std::unique_lock lock(mutex_);
        // The schedule starts at the stream's start and again at each attach: the next report is
        // due one interval after `previous`, the start, the attach or the last report's delivery.
        Clock::time_point previous = Clock::now();
        std::uint64_t attachment = attachments_;
        while (generation_ == generation) {
            if (!sink_) {
                wake_.wait(lock, [&] { return generation_ != generation || sink_; });
                continue;
            }
            if (attachment != attachments_) {
                attachment = attachments_;
                previous = Clock::now();
            }
            // At least 1 ms apart, also for a sensor described with a minimum of 0.
            const auto interval = std::chrono::milliseconds(std::max<ULONG>(interval_, 1));
            const Clock::time_point due = previous + interval;
            const bool woken = wake_.wait_until(lock, due, [&] {
                return generation_ != generation || intervalChanged_ || !sink_ || attachment != attachments_;
            });
            if (woken) {
                // Stopped, detached, a sink attached (its schedule starts now), or a new interval:
                // the next report is due that interval after the previous one (at once, when that
                // time has passed already).
                if (generation_ == generation) intervalChanged_ = false;
                continue;
            }
            if (Clock::now() < due) continue;  // a timed wait that ended early: never report before due
            Acceleration reading;
            if (!source_->Next(Clock::now() - streamStart_, reading)) {
                source_.reset();  // ended: the thread stays ours to join
                break;
            }
            ComPtr<ISensorEvents> sink = BeginReportLocked(reading);  // attached: checked above
            lock.unlock();
            Report(std::move(sink), reading);
            lock.lock();
            // The next report is due one interval after this one was delivered, read once its
            // sink has returned, so that no two reach a sink closer than the interval. A report
            // made late (a busy machine, a slow sink) shifts the ones after it; they never catch
            // up in a burst.
            previous = Clock::now();
        }
    }
    if (SUCCEEDED(joined)) CoUninitialize();
}

}  // namespace vsn::sim
