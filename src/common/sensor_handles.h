// The handles under which the library knows its sensors, shared by the host side, which sets
// them up, and the message side, whose records carry them.
#pragma once

#include <cstdint>

namespace vsn {

inline constexpr std::int32_t kAccelerometerHandle = 1;

}  // namespace vsn
