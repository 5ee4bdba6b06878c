// What the demo says at the end of a run: the samples, the rate and the intervals against the
// period the receiver asked for, and the simulator's balance of the objects it handed the
// library, as plain sentences.
#pragma once

#include <string>
#include <vector>

#include "demo/view/sample_log.h"
#include "vexa_sensor_simulator.h"

namespace vsn::demo {

// Lines indented under the one that counts the samples received:
//   "  rate      10.3 samples/s over 2.90 s, from the first sample to the last"
//   "  interval  min 98.9 ms, mean 100.0 ms, max 101.2 ms"
//   "  asked     100 ms; 100.0 ms on average since, within 10 % of it"
// the last for the period the receiver asked for last, when it asked one, saying so when that
// is below the sensor's minimum, which applies instead. Below two samples
// there is no rate or interval to give: one line says so.
std::vector<std::string> SummaryLines(const RunSummary& summary);

// The census taken once the simulated service is uninstalled, as one sentence: every object
// back, or back but the sensor manager (and, with `sensorInUse`, the sensor) the library keeps
// for as long as it is loaded, said to be by design, or what else is still alive.
std::string BalanceSentence(const VsnSimCensus& alive, bool sensorInUse);

}  // namespace vsn::demo
