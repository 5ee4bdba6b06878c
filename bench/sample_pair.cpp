// The sample path: a data report of three values delivered to a sink's OnDataUpdated, through
// to the sample function. The library's side is its own SensorEventHandler on a record of
// handle 1; the baseline is a sink written by hand that makes the same three GetSensorValue
// calls, conversions and clears and one call. Both are reached through the same virtual call.
#include <cstdlib>

#include "host/sensor_event_handler.h"
#include "host/sensor_ids.h"
#include "msg/sensor_msg.h"
#include "minimal_report.h"
#include "receivers.h"
#include "sides.h"

namespace vsn::bench {
namespace {

// The hand-written sink: what a host would write to read three values and call a function.
class BaselineSink final : public ISensorEvents {
public:
    explicit BaselineSink(AccelerometerSampleFn sampleFn) noexcept : sampleFn_(sampleFn) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** place) override {
        *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor*, SensorState) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor*, ISensorDataReport* report) override {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(report->GetSensorValue(SENSOR_DATA_TYPE_ACCELERATION_X_G, &value))) return S_OK;
        const float x = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        if (FAILED(report->GetSensorValue(SENSOR_DATA_TYPE_ACCELERATION_Y_G, &value))) return S_OK;
        const float y = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        if (FAILED(report->GetSensorValue(SENSOR_DATA_TYPE_ACCELERATION_Z_G, &value))) return S_OK;
        const float z = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        sampleFn_(x, y, z);
        return S_OK;
    }

private:
    AccelerometerSampleFn sampleFn_;
};

ISensorDataReport* volatile g_report = nullptr;
SensorRecord g_record;
BaselineSink g_baselineSink(ReceiveSample);

// Read once per operation, so no call can be resolved when compiled.
ISensorEvents* volatile g_sinks[2] = {nullptr, &g_baselineSink};

void Prepare(int) {
    if (g_sinks[0] != nullptr) return;
    g_report = TheMinimalReport();
    g_record.handle = kAccelerometerHandle;
    g_record.sampleFn = ReceiveSample;
    SensorEventHandler* handler = nullptr;
    if (FAILED(SensorEventHandler::Create(&handler))) std::abort();
    handler->SetRecord(&g_record);
    // The record's holder keeps the sink alive for the rest of the process.
    if (FAILED(handler->QueryInterface(IID_ISensorEvents, g_record.sink.PutVoid()))) std::abort();
    g_record.delivery.Open();  // as an enable leaves it
    g_sinks[0] = g_record.sink.get();
}

template <int kSide>
void SampleLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_sinks[kSide]->OnDataUpdated(nullptr, g_report);
}

const bool g_added = AddSide({"sample/library", Prepare, 0, SampleLoop<0>}) &&
                     AddSide({"sample/baseline", Prepare, 0, SampleLoop<1>});

}  // namespace
}  // namespace vsn::bench
