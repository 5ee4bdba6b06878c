// The event sink, and with it the sample path: a data notification, the decoding of its report
// into a sample (host/accelerometer.h), and the call of the host's sample function, all in one
// pass through the record's delivery gate. The decoding is compiled into the notification, with
// the failure lines out of line and out of the pass, so that a sample costs three value reads,
// three clears and one call, and little else.
#include "host/sensor_event_handler.h"

#include <cassert>
#include <new>

#include "host/accelerometer.h"
#include "host/dummy_module.h"
#include "log/log_line.h"

namespace vsn {

HRESULT SensorEventHandler::Create(SensorEventHandler** place) noexcept {
    if (place == nullptr) return E_POINTER;
    *place = nullptr;
    SensorEventHandler* handler = new (std::nothrow) SensorEventHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    *place = handler;
    return S_OK;
}

SensorEventHandler::SensorEventHandler() noexcept { TheModule().Lock(); }

void SensorEventHandler::SetRecord(SensorRecord* record) noexcept {
    static SensorRecord noSamples;  // never enabled
    record_ = record;
    samples_ = record->kind == &kAccelerometerKind ? record : &noSamples;
}

SensorEventHandler::~SensorEventHandler() { TheModule().Unlock(); }

void SensorEventHandler::LastReleased() {
    TheModule().Lock();
    delete this;
    TheModule().Unlock();
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnStateChanged(ISensor* sensor, SensorState state) noexcept {
    if (record_->delivery.IsOpen()) LogLine("%s(%p, %d)", "SensorEventHandler::OnStateChanged", sensor, state);
    return S_OK;
}

// Flattened: the decoding is compiled into the notification. A disable waits for the pass, the
// decoding and the host's function; a failed read's line comes after it, as a line never keeps a
// disable waiting.
[[gnu::flatten]] HRESULT STDMETHODCALLTYPE SensorEventHandler::OnDataUpdated(ISensor*, ISensorDataReport* report) {
    SensorRecord& record = *samples_;
    SampleFailure failure;  // set by a decoding that fails
    {
        // Counted out also when the host's function throws.
        const DeliveryGate::Pass pass(record.delivery);
        if (!pass) return S_OK;
        AccelerometerSample sample;
        if (report == nullptr) [[unlikely]] {
            failure = {-1, S_OK};
        } else if (DecodeAccelerometerSample(report, sample, failure)) [[likely]] {
            TurnToDisplay(sample);
            assert(record.sampleFn != nullptr && "setup refuses a null sample function");
            record.sampleFn(sample.x, sample.y, sample.z);
            return S_OK;
        }
    }
    LogSampleFailure(failure);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnEvent(ISensor* sensor, REFGUID eventId,
                                                      IPortableDeviceValues* eventData) noexcept {
    if (!record_->delivery.IsOpen()) return S_OK;
    const GUID eventCopy = eventId;
    LogLine("%s(%p, %p, %p)", "SensorEventHandler::OnEvent", sensor, &eventCopy, eventData);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnLeave(REFSENSOR_ID) noexcept {
    if (record_->delivery.IsOpen()) LogLine("Sensor %d has disappeared", record_->handle);
    return S_OK;
}

}  // namespace vsn
