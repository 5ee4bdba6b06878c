// A host of the sensor library for the simulator's tests: the library loaded fresh for each case
// from a copy of its file (the library keeps its state for the life of a load), reached through
// its exports only, its log lines and the samples it hands over kept for the test.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa_sensor_native.h"
#include "vexa_sensor_simulator.h"

namespace vsn::testing {

// Every export of the list (exports.inc), resolved by name.
struct Exports {
#define VSN_EXPORT(name, ordinal) decltype(&::name) name = nullptr;
#include "exports.inc"
};

struct Sample {
    float x, y, z;
    std::chrono::steady_clock::time_point at = {};  // as SampleFn began
};

// A copy of the library, loaded and never unloaded (what it keeps, it keeps for the life of the
// process, as a host's one load does), its log callback set to the shared log below. Empty
// exports and error() set when the copy or the load failed.
class FreshLibrary {
public:
    FreshLibrary();
    const Exports& exports() const { return exports_; }
    const Exports* operator->() const { return &exports_; }
    const std::string& error() const { return error_; }

private:
    Exports exports_;
    std::string error_;
};

// A folder of this process's own in the temporary folder, for the files a case writes.
std::filesystem::path ScratchFolder();

// The log lines of every library loaded, pointers masked ("<p>"), from any thread.
std::vector<std::string> LogLines();
void ClearLog();
// Waits until a log line equal to `line` has been written.
bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);

// The samples the library handed to SampleFn, from any thread.
void SampleFn(float x, float y, float z);
std::vector<Sample> Samples();
void ClearSamples();
bool WaitForSamples(std::size_t count, std::chrono::milliseconds timeout);
// Runs `inside` from the next call of SampleFn, on the thread of that call, after the sample is
// kept (once; an empty function clears it).
void RunInsideNextSample(std::function<void()> inside);

// The library's text for `status`, as its "Cannot ..." lines end: the system's message, or
// "Unknown error 0x...." where the system has none.
std::string StatusText(std::int32_t status);

inline constexpr std::int32_t kInjected = static_cast<std::int32_t>(0x80FF0001);  // a status no system names
inline constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x80070490);
inline constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);

// A complete description: a ready sensor, 16 ms, named `name`, vendor "Vexa Labs", model "VX-9".
VsnSimAccelerometer Accelerometer(const char* name = "Test Accelerometer", std::int32_t state = VSN_SIM_READY,
                                  std::int32_t permission = VSN_SIM_PERMISSION_GRANT);

// Each case: the simulator installed, a fresh library, an empty log and no samples;
// uninstalled at the end.
class SimulatorCase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::int32_t Add(const VsnSimAccelerometer& sensor);
    // HostInit and HostSetupAccelerometer(SampleFn), as a host begins: the setup's result.
    std::int32_t SetUpTheLibrary();
    // Whether the line has been logged.
    static bool Logged(const std::string& line);
    // The library for row `index` of a table, each row from the state a case starts in: the
    // case's own for the first; for each later one the simulator reinstalled and a library
    // loaded into `fresh`. The log is cleared.
    const FreshLibrary& LibraryForRow(std::size_t index, std::optional<FreshLibrary>& fresh);

    FreshLibrary library_;
};

}  // namespace vsn::testing
