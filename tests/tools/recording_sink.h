// An event sink for the simulator's tests: it counts its references (the test owns it), keeps
// the time and the three values of every data report delivered to it, and can detach itself
// from inside a notification, as a host might, or hold one report, as a busy host does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "com/identifiers.h"
#include "simulator/gravity_signal.h"
#include "vsn/platform.h"

namespace vsn::testing {

class RecordingSink final : public ISensorEvents {
public:
    using Clock = std::chrono::steady_clock;

    struct Delivery {
        Clock::time_point at;
        sim::Acceleration g;
        bool sensorGiven;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** place) override {
        if (place == nullptr) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ISensorEvents)) {
            AddRef();
            *place = static_cast<ISensorEvents*>(this);
            return S_OK;
        }
        *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor*, SensorState) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor* sensor, ISensorDataReport* report) override {
        if (const Clock::duration hold = holdNext_.exchange(Clock::duration::zero()); hold > Clock::duration::zero())
            std::this_thread::sleep_for(hold);
        Delivery delivery{Clock::now(), {}, sensor != nullptr};
        delivery.g.x = Read(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G);
        delivery.g.y = Read(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G);
        delivery.g.z = Read(report, VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G);
        {
            std::lock_guard lock(mutex_);
            deliveries_.push_back(delivery);
        }
        arrived_.notify_all();
        if (detachInside_.exchange(false) && sensor != nullptr) sensor->SetEventSink(nullptr);
        return S_OK;
    }

    // The next data notification detaches the sink from inside it.
    void DetachOnNextReport() { detachInside_ = true; }
    // The next data notification blocks for `hold` before it takes its time, so the report
    // reaches the sink that much late.
    void HoldNextReport(Clock::duration hold) { holdNext_ = hold; }

    // Waits until at least `count` reports have arrived, or `timeout` passes.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, timeout, [&] { return deliveries_.size() >= count; });
    }

    std::vector<Delivery> deliveries() const {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return deliveries_.size();
    }
    long refs() const { return refs_; }

private:
    static double Read(ISensorDataReport* report, const PROPERTYKEY& key) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(report->GetSensorValue(key, &value)) || value.vt != VT_R8) return -100.0;
        const double g = value.dblVal;
        PropVariantClear(&value);
        return g;
    }

    std::atomic<long> refs_{1};  // the test's own
    std::atomic<bool> detachInside_{false};
    std::atomic<Clock::duration> holdNext_{Clock::duration::zero()};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;
};

}  // namespace vsn::testing
