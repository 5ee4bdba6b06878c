// A SensorMsg as the 36 bytes the library defines, for byte-exact comparisons.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "vexa_sensor_native.h"

namespace vsn::testing {

using RecordBytes = std::array<std::uint8_t, VSN_SENSOR_MSG_DEFINED_BYTES>;

inline RecordBytes Bytes(const SensorMsg* msg) {
    RecordBytes bytes;
    std::memcpy(bytes.data(), msg, bytes.size());
    return bytes;
}

// The expected bytes of a record, built field by field in little-endian order.
inline RecordBytes Record(std::int32_t handle, std::int32_t type, std::int64_t v0 = 0, std::int64_t v1 = 0,
                          std::int64_t v2 = 0) {
    RecordBytes bytes{};
    auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(handle), 4);
    put(4, static_cast<std::uint32_t>(type), 4);
    put(8, static_cast<std::uint64_t>(v0), 8);
    put(16, static_cast<std::uint64_t>(v1), 8);
    put(24, static_cast<std::uint64_t>(v2), 8);
    return bytes;
}

}  // namespace vsn::testing
