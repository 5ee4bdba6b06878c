// The C API of Vexa-Sensor-Simulator (vexa_sensor_simulator.h) over the one Simulator of the
// process. Every function is noexcept and catches whatever its work might throw.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "simulator/simulator.h"
#include "text/escaped_text.h"
#include "vexa_sensor_simulator.h"

namespace vsn::sim {
namespace {

// Never destroyed: threads of the service and objects held by the host may outlive static
// destruction.
Simulator& TheSimulator() {
    // Built on first use, under the language's lock for local statics, so threads arriving
    // together share one. If the construction throws, the next call tries again; that is why the
    // functions below call this inside their try blocks.
    static Simulator* const simulator = new Simulator();
    return *simulator;
}

constexpr char kLinePrefix[] = "Vexa-Sensor-Simulator: ";

// One line on standard error, written at once.
void WriteLine(const char* line, std::size_t length) {
    std::fwrite(line, 1, length, stderr);
    std::fflush(stderr);
}

// The trace's line when not even it could be allocated: built in a buffer of its own.
void WriteOutOfMemoryLine(const char* path) {
    // Reached from a bad_alloc handler, so nothing here asks for a string: prefix, escaped path
    // and suffix are laid end to end in these 512 bytes.
    char line[512];
    std::size_t length = std::strlen(kLinePrefix);
    std::memcpy(line, kLinePrefix, length);
    const char suffix[] = ":1: out of memory\n";
    // The room passed already sets the suffix aside: the prefix takes 23 bytes and the suffix 19
    // with its terminator, which leaves 470 for the path. A longer path must not push the suffix
    // past the end of the buffer. A null path is written as an empty one.
    length += text::WriteEscaped(path != nullptr ? path : "", line + length, sizeof line - length - sizeof suffix);
    std::memcpy(line + length, suffix, sizeof suffix);
    // The suffix was copied with its terminating null; the minus one keeps that byte out of the
    // output.
    WriteLine(line, length + sizeof suffix - 1);
}

// Strict UTF-8 to UTF-16: false for a malformed sequence, an overlong form, a surrogate or a
// code point above U+10FFFF.
bool Utf16Of(const char* text, WideString& wide) {
    // Unsigned bytes, because where plain char is signed a byte from 0x80 up would be negative and
    // miss every range below.
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    wide.clear();
    while (*byte != 0) {
        const unsigned lead = *byte++;
        unsigned point = 0;
        int trailing = 0;
        if (lead < 0x80) {
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Leads 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are
            // continuation bytes, so all of these fall through to the refusal.
            point = lead & 0x1F;
            trailing = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            point = lead & 0x0F;
            trailing = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            point = lead & 0x07;
            trailing = 3;
        } else {
            return false;
        }
        for (int index = 0; index < trailing; ++index, ++byte) {
            // This also catches a sequence cut short by the end of the text: the terminating null
            // is no continuation byte, so the loop stops there and never reads beyond it.
            if ((*byte & 0xC0) != 0x80) return false;
            // Each trailing byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            point = (point << 6) | (*byte & 0x3F);
        }
        // The least code point that needs this many bytes. E0 9F BF decodes to 0x7FF, below 0x800,
        // and is refused as overlong.
        const unsigned smallest = trailing == 1 ? 0x80 : trailing == 2 ? 0x800 : trailing == 3 ? 0x10000 : 0;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        if (point >= 0x10000) {
            // A surrogate pair carries the 20 bits left after this subtraction, ten in each half:
            // U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            point -= 0x10000;
            wide.push_back(static_cast<WCHAR>(0xD800 + (point >> 10)));
            wide.push_back(static_cast<WCHAR>(0xDC00 + (point & 0x3FF)));
        } else {
            wide.push_back(static_cast<WCHAR>(point));
        }
    }
    return true;
}

// Whether the field at `offset` of `size` bytes lies within the `size` the host gave.
constexpr bool Within(std::uint32_t given, std::size_t offset, std::size_t size) { return offset + size <= given; }

// A field counts as given only when its last byte lies within the host's size, so one that is cut
// in the middle keeps its default. Test this before reading any field: memory past that size may
// not belong to the host's structure.
#define VSN_GIVEN(sensor, field) \
    Within((sensor).size, offsetof(VsnSimAccelerometer, field), sizeof(VsnSimAccelerometer::field))

// Three outcomes without an error: a field not given leaves the default alone, a null pointer
// clears the value, and text replaces it.
bool StringField(bool given, const char* text, std::optional<WideString>& field) {
    if (!given) return true;  // the default
    if (text == nullptr) {
        field.reset();
        return true;
    }
    // Converted into a local first, so malformed text leaves the field as it was.
    WideString wide;
    if (!Utf16Of(text, wide)) return false;
    field = std::move(wide);
    return true;
}

// The description a host gave, fields beyond its size at their defaults; false for a bad one.
bool DescriptionOf(const VsnSimAccelerometer& given, AccelerometerDescription& description) {
    if (!VSN_GIVEN(given, name)) return false;  // not even the first field
    // The conditional expressions matter: arguments are evaluated before StringField can look at
    // its flag, so naming given.vendor outright would read beyond a short structure.
    if (!StringField(true, given.name, description.name) ||
        !StringField(VSN_GIVEN(given, vendor), VSN_GIVEN(given, vendor) ? given.vendor : nullptr,
                     description.manufacturer) ||
        !StringField(VSN_GIVEN(given, model), VSN_GIVEN(given, model) ? given.model : nullptr, description.model))
        return false;
    if (VSN_GIVEN(given, minIntervalMs)) description.minReportInterval = given.minIntervalMs;
    if (VSN_GIVEN(given, state)) {
        // Checked before the cast, which relies on the VSN_SIM states and SensorState being
        // numbered alike.
        if (given.state < VSN_SIM_READY || given.state > VSN_SIM_ERROR) return false;
        description.state = static_cast<SensorState>(given.state);
    }
    if (VSN_GIVEN(given, permission)) {
        switch (given.permission) {
            case VSN_SIM_PERMISSION_GRANT: description.permission = AccelerometerDescription::Permission::Grant; break;
            case VSN_SIM_PERMISSION_DENY: description.permission = AccelerometerDescription::Permission::Deny; break;
            case VSN_SIM_PERMISSION_FAIL: description.permission = AccelerometerDescription::Permission::Fail; break;
            default: return false;
        }
    }
    return true;
}

#undef VSN_GIVEN

}  // namespace
}  // namespace vsn::sim

using vsn::sim::TheSimulator;
using vsn::sim::WriteLine;
using vsn::sim::WriteOutOfMemoryLine;

extern "C" {

VSN_SIM_API int32_t VSN_CALL VsnSimInstall(void) VSN_NOEXCEPT {
    try {
        // Any success code becomes 1, S_FALSE included; the host never sees the HRESULT itself.
        return SUCCEEDED(TheSimulator().Install()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API void VSN_CALL VsnSimUninstall(void) VSN_NOEXCEPT {
    // An exception leaving a noexcept function would end the host's process, so it stops here, and
    // the host is not told of it.
    try {
        TheSimulator().Uninstall();
    } catch (...) {}
}

VSN_SIM_API int32_t VSN_CALL VsnSimAddAccelerometer(const VsnSimAccelerometer* sensor) VSN_NOEXCEPT {
    try {
        if (sensor == nullptr) return 0;
        vsn::sim::AccelerometerDescription description;
        // A refusal may leave the description partly filled; it is local and is dropped with the
        // return.
        if (!vsn::sim::DescriptionOf(*sensor, description)) return 0;
        return TheSimulator().AddAccelerometer(std::move(description));
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimDeliver(int32_t id, double x, double y, double z) VSN_NOEXCEPT {
    try {
        return TheSimulator().Deliver(id, {x, y, z}) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimStreamGravity(int32_t id) VSN_NOEXCEPT {
    try {
        return TheSimulator().StreamGravity(id) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimStreamTrace(int32_t id, const char* csvPath, int32_t loop) VSN_NOEXCEPT {
    try {
        std::string problem;
        if (TheSimulator().StreamTrace(id, csvPath, loop != 0, problem)) return 1;
        // A failure without text writes nothing, and the 0 is all the host learns.
        if (!problem.empty()) {
            // Joined into one string so that the whole line goes out in a single write. This
            // allocates too, and running out of memory here also ends in the handler below.
            problem = vsn::sim::kLinePrefix + problem + "\n";
            WriteLine(problem.data(), problem.size());
        }
        return 0;
    } catch (const std::bad_alloc&) {
        WriteOutOfMemoryLine(csvPath);
        return 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimIsStreaming(int32_t id) VSN_NOEXCEPT {
    try {
        return TheSimulator().Streaming(id) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API void VSN_CALL VsnSimStopStream(int32_t id) VSN_NOEXCEPT {
    try {
        TheSimulator().StopStream(id);
    } catch (...) {}
}

VSN_SIM_API int32_t VSN_CALL VsnSimSetState(int32_t id, int32_t state) VSN_NOEXCEPT {
    try {
        if (state < VSN_SIM_READY || state > VSN_SIM_ERROR) return 0;
        return TheSimulator().SetState(id, static_cast<SensorState>(state)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimLeave(int32_t id) VSN_NOEXCEPT {
    try {
        return TheSimulator().Leave(id) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimFailCall(const char* call, int32_t status, int32_t times) VSN_NOEXCEPT {
    try {
        // The status crosses the C interface as a signed 32-bit number with the HRESULT's bits:
        // 0x80070005 arrives as -2147024891.
        return TheSimulator().failures().Fail(call, static_cast<HRESULT>(status), times) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimIsAttached(int32_t id) VSN_NOEXCEPT {
    try {
        const vsn::ComPtr<vsn::sim::SimulatedSensor> sensor = TheSimulator().Find(id);
        // The pointer is tested first, so an id that finds no sensor answers 0, just as a sensor
        // without a sink does.
        return sensor && sensor->sinkAttached() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API uint32_t VSN_CALL VsnSimRequestedInterval(int32_t id) VSN_NOEXCEPT {
    try {
        const vsn::ComPtr<vsn::sim::SimulatedSensor> sensor = TheSimulator().Find(id);
        // A 0 can mean no such sensor, a caught exception or an interval that is itself 0.
        return sensor ? sensor->requestedInterval() : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API uint64_t VSN_CALL VsnSimReportsDelivered(int32_t id) VSN_NOEXCEPT {
    try {
        const vsn::ComPtr<vsn::sim::SimulatedSensor> sensor = TheSimulator().Find(id);
        return sensor ? sensor->reportsDelivered() : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API int32_t VSN_CALL VsnSimPermissionRequests(int32_t id) VSN_NOEXCEPT {
    try {
        const vsn::ComPtr<vsn::sim::SimulatedSensor> sensor = TheSimulator().Find(id);
        return sensor ? static_cast<int32_t>(sensor->permissionRequests()) : 0;
    } catch (...) {
        return 0;
    }
}

VSN_SIM_API void VSN_CALL VsnSimGetCensus(VsnSimCensus* out) VSN_NOEXCEPT {
    try {
        if (out == nullptr) return;
        using vsn::sim::ObjectKind;
        // All six numbers come from this one result, taken before the first write, so an exception
        // from it leaves the host's structure untouched.
        const vsn::sim::CensusCounts counts = TheSimulator().Counts();
        const auto alive = [&](ObjectKind kind) { return static_cast<int32_t>(counts.Alive(kind)); };
        out->managers = alive(ObjectKind::Manager);
        out->collections = alive(ObjectKind::Collection);
        out->sensors = alive(ObjectKind::Sensor);
        out->reports = alive(ObjectKind::DataReport);
        out->valueSets = alive(ObjectKind::ValueSet);
        out->classObjects = alive(ObjectKind::ClassObject);
    } catch (...) {}
}

}  // extern "C"
