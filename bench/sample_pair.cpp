// The sample path: a data report of three values delivered to a sink's OnDataUpdated, through
// to the sample function. The library's side is its own SensorEventHandler on a record of
// handle 1; the baseline is a sink written by hand that makes the same three GetSensorValue
// calls, conversions and clears and one call. Both are reached through the same virtual call.
#include <cstdlib>

#include "baseline_sink.h"
#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/accelerometer.h"
#include "host/host_state_testing.h"
#include "host/sensor_event_handler.h"
#include "minimal_report.h"
#include "receivers.h"
#include "sides.h"

namespace vsn::bench {
namespace {

ISensorDataReport* volatile g_report = nullptr;
SensorRecord g_record;
BaselineSink g_baselineSink(ReceiveSample);

// Read once per operation, so no call can be resolved when compiled.
ISensorEvents* volatile g_sinks[2] = {nullptr, &g_baselineSink};

void Prepare(int) {
    if (g_sinks[0] != nullptr) return;
    g_report = TheMinimalReport();
    g_record.kind = &kAccelerometerKind;
    g_record.handle = kAccelerometerHandle;
    g_record.sampleFn = ReceiveSample;
    SensorEventHandler* handler = nullptr;
    if (FAILED(SensorEventHandler::Create(&handler))) std::abort();
    handler->SetRecord(&g_record);
    // The record's holder keeps the sink alive for the rest of the process.
    if (FAILED(handler->QueryInterface(IID_PPV_ARGS(g_record.sink.Put())))) std::abort();
    OpenDeliveryForTesting(g_record);  // as an enable leaves it
    g_sinks[0] = g_record.sink.get();
}

template <int kSide>
void SampleLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_sinks[kSide]->OnDataUpdated(nullptr, g_report);
}

const bool g_added =
    AddSide({"sample/library", Prepare, 0, SampleLoop<0>}) && AddSide({"sample/baseline", Prepare, 0, SampleLoop<1>});

}  // namespace
}  // namespace vsn::bench
