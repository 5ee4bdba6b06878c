// Records from the receiver are outside input: any bytes at all reach SensorMsgHandleMessage,
// which must read no further than byte 11, and make exactly one callback call or write exactly
// one line, never both: the call a valid record names, with its handle and value, or the line
// that says why there is none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vexa_sensor_native.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "message fuzzer: %s\n", why.c_str());
    std::abort();
}

struct Seen {
    int calls = 0;
    int lines = 0;
    std::int32_t handle = 0;
    std::int64_t value = 0;  // the enable flag, or the period
    std::string line;
} g_seen;

void Enable(std::int32_t handle, std::int32_t enable) {
    ++g_seen.calls;
    g_seen.handle = handle;
    g_seen.value = enable;
}
void Period(std::int32_t handle, std::uint32_t period) {
    ++g_seen.calls;
    g_seen.handle = handle;
    g_seen.value = period;
}
void Line(const char* line) {
    ++g_seen.lines;
    g_seen.line = line;
}

std::int32_t Int32At(const std::uint8_t* bytes, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The first twelve bytes are the record, padded with zeros when the input is shorter; the
    // byte after them (if any) chooses which callbacks are installed.
    constexpr std::size_t kRead = 12;
    const std::uint8_t choice = size > kRead ? bytes[kRead] : static_cast<std::uint8_t>(size);
    const bool enableInstalled = (choice & 1) != 0;
    const bool periodInstalled = (choice & 2) != 0;
    // Exactly as many bytes as the dispatcher may read, on the heap, so ASan sees any read beyond.
    std::vector<std::uint8_t> record(kRead, 0);
    std::memcpy(record.data(), bytes, size < kRead ? size : kRead);

    LoggerSetCallback(Line);
    SensorMsgInit(enableInstalled ? Enable : nullptr, periodInstalled ? Period : nullptr);
    g_seen = Seen{};
    SensorMsgHandleMessage(reinterpret_cast<const SensorMsg*>(record.data()));

    const std::int32_t handle = Int32At(record.data(), 0);
    const std::int32_t type = Int32At(record.data(), 4);
    const bool isEnable = type == EnableSensor || type == DisableSensor;
    const bool isPeriod = type == SetSensorPeriod;
    if (g_seen.calls + g_seen.lines != 1) Fail("not exactly one call or one line for type " + std::to_string(type));
    if ((isEnable && enableInstalled) || (isPeriod && periodInstalled)) {
        if (g_seen.calls != 1) Fail("no callback for a valid record of type " + std::to_string(type));
        const std::int64_t value =
            isEnable ? (type == EnableSensor ? 1 : 0)
                     : static_cast<std::int64_t>(static_cast<std::uint32_t>(Int32At(record.data(), 8)));
        if (g_seen.handle != handle || g_seen.value != value)
            Fail("the callback got other arguments than the record holds");
    } else {
        const std::string expected = std::string("SensorMsgHandleMessage ") +
                                     (isEnable || isPeriod ? "No callback for msg type " : "Invalid msg type ") +
                                     std::to_string(type);
        if (g_seen.line != expected) Fail("line \"" + g_seen.line + "\", wanted \"" + expected + "\"");
    }
    LoggerSetCallback(nullptr);
    return 0;
}
