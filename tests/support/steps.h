// The one vocabulary of the suites that call the exports compiled into them (hostile input,
// call-outs): steps, the calls a row is made of; the expected journals of the common calls; the
// states a row starts from; the row; and the fixture that runs a row from the library's state at
// load and checks afterwards that every platform reference was given back.
//
// Expected journals hold lines as "log: <line>", platform calls and host callbacks as they came;
// "<p>" stands for a pointer and "{E}" for the text of the row's status.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/host_fixture.h"
#include "support/table_rows.h"
#include "vexa_sensor_native.h"

namespace vsn::testing {

// ---- Steps ----

// A call of an export, or of the platform, or a change to the script. Results of the exports
// that have one go to g_results, also from steps run inside a call out of the library.
using Step = std::function<void()>;
using Steps = std::vector<Step>;

// The fake service of the running test, for the steps that stand for the platform.
extern FakeSensorService* g_service;
// The results of the exports called by the steps, in order, since the test began.
extern std::vector<std::int32_t> g_results;
// The calls of OnSample since the test began, on every thread.
extern std::atomic<long> g_samples;

void RunSteps(const Steps& steps);

// The host's sample function: counts the sample and journals it as "sample(x, y, z)".
void OnSample(float x, float y, float z);

Step Log(LogCallback callback);
Step Init();
Step Setup(AccelerometerSampleFn sampleFn = OnSample);
Step Enable(std::int32_t handle, std::int32_t enable);
Step Period(std::int32_t handle, std::uint32_t period);
// The platform: `call` fails with E_FAIL every time, or only on its nth occurrence (from 1).
Step PlatformFails(std::string call, int nth = 0);
// The platform, on the calling thread: an unjournaled report to whatever sink the sensor holds.
Step Deliver(double x = 0.5, double y = -0.25, double z = 1.0);

// ---- Expected journals ----
// Built at load in steps.cpp; a suite builds its rows from them once its tests are registered.

extern const Entries kInit;
extern const Entries kFailedInit;
extern const Entries kNoManager;
extern const Entries kInProgress;
extern const Entries kAlreadySetUp;
extern const Entries kNoneSuitable;
// The fake sensor's vendor and model, and its minimum report interval.
extern const std::string kVendorAndModel;
constexpr std::uint32_t kFakeMinimumInterval = 16;

std::string SensorName(int index);
// A setup's search, up to the count of the sensors found.
Entries SetupBegins(int sensors);
// The collection's sensor at `index`, up to its first state read.
Entries Candidate(int index, const std::string& vendorAndModel = kVendorAndModel,
                  const std::string& friendlyName = "Fake Accelerometer");
// The sensor at `index` taken, with its minimum report interval.
Entries Accepted(int index, const std::string& interval = "16");
// A setup with one ready sensor.
extern const Entries kSetup;

Entries EnableMissing(std::int32_t handle, std::int32_t enable);
Entries PeriodMissing(std::int32_t handle, std::uint32_t period);
// HostEnableSensor(1, enable) attaching the sink; any non-zero flag enables.
Entries Enabled(std::int32_t enable);
extern const Entries kEnabled;
extern const Entries kDisabled;
// The sample of the report Deliver() makes.
extern const Entries kSampled;
// HostSetSensorPeriod(1, period) applying `interval` with the first value set of the row.
Entries PeriodApplied(std::uint32_t period, std::uint32_t interval);
// ... applying what the fake sensor allows: its minimum report interval at the least.
Entries PeriodApplied(std::uint32_t period);

// ---- The table ----

// Where a row starts: each state is reached through the exports from the library as loaded.
enum class Given {
    Loaded,       // no log callback, no message callbacks, no sensor manager, orientation 0
    Logging,      // LoggerSetCallback with the suite's log callback
    Initialised,  // and HostInit
    SetUp,        // and HostSetupAccelerometer(OnSample)
    Enabled,      // and HostEnableSensor(1, 1)
};

struct Row {
    std::string name;
    Given given = Given::Initialised;
    Steps steps = {};
    std::vector<std::int32_t> results = {};                  // of the exports with one, at any depth, in order
    Entries journal = {};                                    // after the given state was reached
    std::vector<SensorProfile> sensors = {SensorProfile{}};  // offered in this order
    HRESULT status = E_FAIL;                                 // the status whose text "{E}" stands for
};

void PrintTo(const Row& row, std::ostream* out);

// ---- The fixture ----

// Starts from the library's state at load (HostTest installs a log callback; this takes it out
// again, and the message callbacks). At the end each sensor drops the sink it holds, as the
// platform does when it goes; then every platform reference must have been given back and no
// sink may have outlived its record.
class ExportTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void AddSensors(const std::vector<SensorProfile>& profiles);
    // Reaches `given` through the exports, with `log` as the log callback from Given::Logging on,
    // then empties the journal and the script.
    void Reach(Given given, LogCallback log);
    // The row's sensors added, its given state reached, its steps run.
    void Run(const Row& row, LogCallback log);

private:
    ULONG serverBefore_ = 0;
    int sensors_ = 0;
};

}  // namespace vsn::testing
