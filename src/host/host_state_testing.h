// The host state's resets, in its own terms (the registry's friend), for the white-box suites,
// benchmarks and fuzzers that run many cases in one process; not exported. Returns the host
// state to what it is at load, destroying registered records (their sink and sensor references
// are released) and emptying the slot.
#pragma once

namespace vsn {

struct SensorRecord;

void ResetHostStateForTesting();

// Leaves the record's gate as an enable whose attach succeeded leaves it, for a sink that the
// test or benchmark calls directly.
void OpenDeliveryForTesting(SensorRecord& record);

}  // namespace vsn
