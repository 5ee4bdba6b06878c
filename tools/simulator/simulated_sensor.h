// The simulated accelerometer: one ISensor with a friendly name, vendor and model, a minimum
// report interval of 16 ms and state ready, that delivers data reports to its event sink from a
// thread of its own, as the platform's sensor service does.
//
// Delivery: SetEventSink with a sink starts a report thread; each report goes to the sink's
// OnDataUpdated one report interval after the one before (the first one interval after the
// attach). SetEventSink(null) stops the thread and joins it before it returns, so no
// notification reaches the old sink afterwards; called from inside a notification, on the
// report thread itself, it stops the thread without joining (the thread ends when the
// notification returns). The report interval is the minimum until SetProperties sets
// VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL; a new interval applies from the next report, which
// comes the new interval after the previous one.
//
// Threads: every method may be called from any thread. One lock guards the sink, the interval,
// the report thread and the signal; it is never held while calling into the sink or into a
// value set handed in. The report thread holds a reference on the sensor while it runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "com/interface_stubs.h"
#include "simulator/com_object.h"
#include "simulator/gravity_signal.h"

namespace vsn::sim {

// What the simulated accelerometer says about itself.
struct AccelerometerProfile {
    static constexpr const WCHAR* kFriendlyName = VSN_WIDE("Simulated Accelerometer");
    static constexpr const WCHAR* kManufacturer = VSN_WIDE("Vexa-Sensor-Native simulator");
    static constexpr const WCHAR* kModel = VSN_WIDE("Tumbling 1 g, 3 axes");
    static constexpr ULONG kMinReportInterval = 16;  // ms
};

class SimulatedSensor final : public SensorStubs<ComObject<ISensor>> {
public:
    explicit SimulatedSensor(std::shared_ptr<Census> census, std::uint32_t noiseStart = 1);
    ~SimulatedSensor() override;

    // As the platform does when its service goes: detaches the sink, if one is attached, and
    // stops the report thread.
    void StopReporting();

    // For the service's summary and the tests.
    ULONG reportInterval() const;
    bool sinkAttached() const;
    bool reporting() const;
    std::uint64_t reportsDelivered() const;

    HRESULT STDMETHODCALLTYPE GetID(SENSOR_ID* id) override;
    HRESULT STDMETHODCALLTYPE GetCategory(SENSOR_CATEGORY_ID* category) override;
    HRESULT STDMETHODCALLTYPE GetType(SENSOR_TYPE_ID* type) override;
    HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) override;
    // GetProperties and GetSupportedDataFields answer E_NOTIMPL (SensorStubs): key collections
    // are a Portable Devices type this service does not offer; the library reads properties one
    // by one.
    HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues* values, IPortableDeviceValues** results) override;
    HRESULT STDMETHODCALLTYPE SupportsDataField(REFPROPERTYKEY key, VARIANT_BOOL* supported) override;
    HRESULT STDMETHODCALLTYPE GetState(SensorState* state) override;
    HRESULT STDMETHODCALLTYPE GetData(ISensorDataReport** report) override;
    HRESULT STDMETHODCALLTYPE SupportsEvent(REFGUID eventId, VARIANT_BOOL* supported) override;
    HRESULT STDMETHODCALLTYPE GetEventInterest(GUID** values, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE SetEventInterest(GUID* values, ULONG count) override;
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents* sink) override;

private:
    using Clock = std::chrono::steady_clock;

    // The report thread's loop; it leaves when `generation_` moves on from `generation`.
    void Report(std::uint64_t generation, ComPtr<ISensor> keepAlive);
    // A report of the signal as it is now. Call with `mutex_` held.
    ComPtr<ISensorDataReport> MakeReportLocked();
    // Applies a requested interval: 0 asks for the default (the minimum), and nothing below the
    // minimum is taken. Returns the interval now in force.
    ULONG ApplyReportInterval(ULONG requested);

    const Clock::time_point start_ = Clock::now();

    mutable std::mutex mutex_;
    std::condition_variable wake_;                               // the report thread waits on it for its next report
    ComPtr<ISensorEvents> sink_;                                 // guarded by mutex_
    ULONG interval_ = AccelerometerProfile::kMinReportInterval;  // guarded; ms
    bool intervalChanged_ = false;                               // guarded; wakes the report thread to re-time its wait
    std::uint64_t generation_ = 0;        // guarded; moves on at every start and stop of a thread
    std::thread reporter_;                // guarded; joinable while a report thread is ours to join
    std::vector<GUID> interest_;          // guarded
    GravitySignal signal_;                // guarded
    std::uint64_t reportsDelivered_ = 0;  // guarded
};

}  // namespace vsn::sim
