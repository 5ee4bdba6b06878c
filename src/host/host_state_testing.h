// For tests only, never exported: returns the host state to what it is at load, destroying
// registered records (their sink and sensor references are released) and emptying the slot.
#pragma once

namespace vsn {

struct SensorRecord;

void ResetHostStateForTesting();

// Leaves the record's gate as an enable whose attach succeeded leaves it, for a sink that the
// test or benchmark calls directly.
void OpenDeliveryForTesting(SensorRecord& record);

}  // namespace vsn
