// For tests only, never exported: returns the host state to what it is at load, destroying
// registered records (their sink and sensor references are released) and emptying the slot.
#pragma once

namespace vsn {

void ResetHostStateForTesting();

}  // namespace vsn
