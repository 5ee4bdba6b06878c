// A simulated accelerometer: an ISensor with the name, vendor, model, minimum report interval,
// state and permission outcome it was described with, that delivers data reports to its event
// sink on the service's threads, as the platform's sensor service does.
//
// Delivery: Deliver hands one report to the attached sink on the calling thread (the service
// runs it on a thread of its own). A stream (StartStream) reports from a thread of its own at the
// interval in force, while a sink is attached: the first report one interval after the attach
// (or the start), then each one interval after the one before was delivered (its sink call
// returned), so that no two come closer than the interval; a report made late (a busy machine, a
// slow sink) shifts the ones after it rather than letting them catch up in a burst. With no sink
// it waits for one. The interval in force is the minimum until SetProperties sets
// VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL (never below the minimum, 0 asking for it); a new
// interval applies from the next report, which comes the new interval after the previous one was
// delivered (at once when that time has passed). StopStream returns after the stream's last
// report has returned; called from inside one of the stream's reports it stops the stream without
// waiting (the thread ends when the report returns). SetEventSink and DetachSink, replacing a
// sink, return once the reports under way have returned, so that none reaches the old sink
// afterwards; on a thread of the service (from inside a report) they return at once instead.
//
// Threads: every method may be called from any thread. One lock guards the sensor's state; it
// is never held while calling into a sink or into a value set handed in. A stream thread holds a
// reference on the sensor while it runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/interface_stubs.h"
#include "simulator/com_object.h"
#include "simulator/gravity_signal.h"
#include "simulator/report_source.h"

namespace vsn::sim {

using WideString = std::basic_string<WCHAR>;

// What a simulated accelerometer says about itself. A string left out makes its read fail
// with HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
struct AccelerometerDescription {
    static constexpr const WCHAR* kFriendlyName = VSN_WIDE("Simulated Accelerometer");
    static constexpr const WCHAR* kManufacturer = VSN_WIDE("Vexa-Sensor-Native simulator");
    static constexpr const WCHAR* kModel = VSN_WIDE("Tumbling 1 g, 3 axes");
    static constexpr ULONG kMinReportInterval = 16;  // ms

    // What a permission request does while the sensor's access is denied.
    enum class Permission { Grant, Deny, Fail };

    std::optional<WideString> name = WideString(kFriendlyName);
    std::optional<WideString> manufacturer = WideString(kManufacturer);
    std::optional<WideString> model = WideString(kModel);
    ULONG minReportInterval = kMinReportInterval;
    SensorState state = SENSOR_STATE_READY;
    Permission permission = Permission::Grant;
};

class SimulatedSensor final : public SensorStubs<ComObject<ISensor>> {
public:
    // `number` (1 and up) makes the sensor's SENSOR_ID.
    SimulatedSensor(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures, std::int32_t number,
                    AccelerometerDescription description);
    ~SimulatedSensor() override;

    // ---- The service's side ----
    // One report of `reading` to the attached sink, on the calling thread; true if a sink
    // received it. False, without a report, once the sensor has left.
    bool Deliver(const Acceleration& reading);
    // Starts a stream from `source`, replacing the stream running, if any. False once the
    // sensor has left, or when no thread could be started.
    bool StartStream(std::unique_ptr<ReportSource> source);
    void StopStream();
    // The state later reads answer; OnStateChanged to the attached sink.
    void ChangeState(SensorState state);
    // Stops the stream and sends OnLeave to the attached sink; later calls do nothing. False
    // when it had left already.
    bool Leave();
    // As the platform does when its service goes: the sink is let go, without a notification.
    void DetachSink();
    // A permission request that includes the sensor: counted, and answered by the described
    // outcome while access is denied (granted: the sensor becomes ready and says so); S_OK
    // otherwise.
    HRESULT RequestPermission();

    std::int32_t number() const { return number_; }
    const SENSOR_ID& id() const { return id_; }
    bool left() const;
    bool sinkAttached() const;
    bool streaming() const;
    SensorState state() const;
    ULONG reportInterval() const;     // in force
    ULONG requestedInterval() const;  // as SetProperties last set it; 0 before
    std::uint64_t reportsDelivered() const;
    long permissionRequests() const;

    // ---- ISensor ----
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

    // The stream thread's loop; it leaves when `generation_` moves on from `generation`, or
    // when its source ends.
    void Stream(std::uint64_t generation, ComPtr<ISensor> keepAlive);
    // A report of `reading`, or null when memory is exhausted.
    ComPtr<ISensorDataReport> MakeReport(const Acceleration& reading);
    // Keeps `reading` as the last one, counts a report under way to `sink_`, and hands the sink
    // out (null when none is attached: nothing is under way then). Call with `mutex_` held.
    ComPtr<ISensorEvents> BeginReportLocked(const Acceleration& reading);
    // Delivers `reading` to `sink`, which BeginReportLocked handed out, on the calling thread
    // without `mutex_`, and ends the report; true if the sink received it.
    bool Report(ComPtr<ISensorEvents> sink, const Acceleration& reading);
    void EndReport(bool delivered);  // counts it delivered, or not
    // Swaps `sink` in and waits for the reports under way (not on a service thread).
    void ReplaceSink(ComPtr<ISensorEvents> sink);
    // Ends the running stream's thread, if any: moves the generation on and hands back the
    // thread to join. Call with `mutex_` held.
    std::thread EndStreamLocked();
    // Joins `finished`, or, on the thread itself, leaves it to end when its report returns.
    static void Finish(std::thread finished);

    const std::int32_t number_;
    const SENSOR_ID id_;
    const AccelerometerDescription description_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;          // a stream thread waits on it for its next report
    std::condition_variable reported_;      // a report has returned
    int reportsUnderWay_ = 0;               // guarded
    ComPtr<ISensorEvents> sink_;            // guarded
    std::uint64_t attachments_ = 0;         // guarded; sinks attached so far: each starts a stream's schedule anew
    SensorState state_;                     // guarded
    ULONG interval_;                        // guarded; in force, ms
    ULONG requested_ = 0;                   // guarded; ms
    bool intervalChanged_ = false;          // guarded; wakes the stream thread to re-time its wait
    bool left_ = false;                     // guarded
    std::uint64_t generation_ = 0;          // guarded; moves on at every start and stop of a stream
    std::thread streamer_;                  // guarded; joinable while a stream thread is ours to join
    std::unique_ptr<ReportSource> source_;  // guarded; the running stream's
    Clock::time_point streamStart_;         // guarded
    Acceleration last_{0.0, 0.0, -1.0};     // guarded; the last reading reported, for GetData
    std::vector<GUID> interest_;            // guarded
    std::uint64_t reportsDelivered_ = 0;    // guarded
    long permissionRequests_ = 0;           // guarded
};

}  // namespace vsn::sim
