/*
 * Turns library calls into deferred steps, spells the journal lines they should leave, and sets up
 * and checks the state around them. Each factory captures its arguments and returns a closure, so
 * nothing reaches the library until RunSteps invokes it; results then collect in g_results. SetUp
 * points g_service at the fixture's fake and clears the shared results and sample count, so the
 * steps that stand for the platform work only between SetUp and TearDown. Run adds the sensors,
 * reaches the given state and only then runs the steps, which leaves the journal with what the
 * steps caused.
 */
#include "support/steps.h"

#include <algorithm>
#include <charconv>

#include "host/host_state_testing.h"
#include "support/journal.h"

namespace vsn::testing {

FakeSensorService* g_service = nullptr;
std::vector<std::int32_t> g_results;
std::atomic<long> g_samples{0};

namespace {

// As the journal shows a float: the shortest text that reads back as the same value.
std::string Text(float value) {
    // to_chars writes no terminator, so the string ends at the returned pointer. The shortest form
    // drops a needless fraction: 1.0f gives "1" and -0.25f gives "-0.25", as kSampled expects.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

void RunSteps(const Steps& steps) {
    for (const Step& step : steps) step();
}

void OnSample(float x, float y, float z) {
    ++g_samples;
    TheJournal().AddCall("sample(" + Text(x) + ", " + Text(y) + ", " + Text(z) + ")");
}

Step Log(LogCallback callback) {
    return [=] { ::LoggerSetCallback(callback); };
}
Step Init() {
    // The result is appended after the export returns, so a step run inside one of its callbacks
    // puts its own result in first.
    return [] { g_results.push_back(::HostInit()); };
}
Step Setup(AccelerometerSampleFn sampleFn) {
    return [=] { g_results.push_back(::HostSetupAccelerometer(sampleFn)); };
}
Step Enable(std::int32_t handle, std::int32_t enable) {
    return [=] { ::HostEnableSensor(handle, enable); };
}
Step Period(std::int32_t handle, std::uint32_t period) {
    return [=] { ::HostSetSensorPeriod(handle, period); };
}
Step PlatformFails(std::string call, int nth) {
    // g_service is read when the step runs, not when it is built, so rows can be made before any
    // fixture exists.
    return [=] { g_service->script().Fail(call, E_FAIL, nth); };
}
Step Deliver(double x, double y, double z) {
    return [=] { g_service->sensor(0).DeliverData(&g_service->MakeReport(x, y, z, false)); };
}

const Entries kInit = {"log: HostInit()", "CoCreateInstance(SensorManager)"};
const Entries kFailedInit = {"log: HostInit()", "CoCreateInstance(SensorManager)",
                             "log: Cannot create instance of SensorManager: {E}"};
const Entries kNoManager = {"log: HostSetupSensor(1, <p>)", "log: No sensor manager (HostInit has not succeeded)"};
const Entries kInProgress = {"log: Accelerometer sensor setup is in progress"};
const Entries kAlreadySetUp = {"log: Accelerometer sensor is already setup"};
const Entries kNoneSuitable = {"log: No suitable sensor found"};
const std::string kVendorAndModel = "Vendor: Vexa Labs, Model: VX-3";

// Indexes count from 0 and the journal's sensor names from 1: index 0 is "sensor1".
std::string SensorName(int index) { return "sensor" + N(index + 1); }

Entries SetupBegins(int sensors) {
    return {"log: HostSetupSensor(1, <p>)", "manager.GetSensorsByType(ACCELEROMETER_3D)", "collection.GetCount()",
            "log: Found " + N(sensors) + " sensors"};
}
// Mixes both numberings: Candidate(1) expects "collection.GetAt(1)" followed by calls on
// "sensor2".
Entries Candidate(int index, const std::string& vendorAndModel, const std::string& friendlyName) {
    const std::string sensor = SensorName(index);
    return {"collection.GetAt(" + N(index) + ")",
            sensor + ".GetFriendlyName()",
            "log: Trying to configure sensor '" + friendlyName + "'",
            sensor + ".GetProperty(MANUFACTURER)",
            sensor + ".GetProperty(MODEL)",
            "log: " + vendorAndModel,
            sensor + ".SetEventInterest(DATA_UPDATED, 1)",
            sensor + ".GetState()"};
}
Entries Accepted(int index, const std::string& interval) {
    return {SensorName(index) + ".GetProperty(MIN_REPORT_INTERVAL)", "log: Minimum sample period is " + interval};
}

// Built after kVendorAndModel, which Candidate reads (one file builds its constants in order).
const Entries kSetup = Join(SetupBegins(1), Candidate(0), Accepted(0));

Entries EnableMissing(std::int32_t handle, std::int32_t enable) {
    return {"log: HostEnableSensor(" + N(handle) + ", " + N(enable) + ")",
            "log: Enable/disable for nonexistent sensor " + N(handle)};
}
// The period is expected as a signed number: 4294967295 appears as "-1".
Entries PeriodMissing(std::int32_t handle, std::uint32_t period) {
    return {"log: HostSetSensorPeriod(" + N(handle) + ", " + Signed(period) + ")",
            "log: Setting period for nonexistent sensor " + N(handle)};
}
Entries Enabled(std::int32_t enable) {
    return {"log: HostEnableSensor(1, " + N(enable) + ")", "log: Enabling sensor 1, handler <p>",
            "sensor1.SetEventSink(sink)"};
}
const Entries kEnabled = Enabled(1);
const Entries kDisabled = {"log: HostEnableSensor(1, 0)", "log: Disabling sensor 1", "sensor1.SetEventSink(null)"};
const Entries kSampled = {"sample(0.5, -0.25, 1)"};

// Only the entry line shows the period as signed. The interval keeps its unsigned value in the two
// platform calls, so 4294967295 is "-1" in the first line and "4294967295" in the last two.
Entries PeriodApplied(std::uint32_t period, std::uint32_t interval) {
    return {"log: HostSetSensorPeriod(1, " + Signed(period) + ")", "CoCreateInstance(PortableDeviceValues)",
            "valueset1.SetUnsignedIntegerValue(CURRENT_REPORT_INTERVAL, " + N(interval) + ")",
            "sensor1.SetProperties(CURRENT_REPORT_INTERVAL=" + N(interval) + ")"};
}
// A period of 5 is expected to be applied as 16, one of 100 as 100.
Entries PeriodApplied(std::uint32_t period) { return PeriodApplied(period, std::max(period, kFakeMinimumInterval)); }

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void ExportTest::SetUp() {
    HostTest::SetUp();
    g_service = &service();
    g_results.clear();
    g_samples = 0;
    // The baseline for TearDown, taken before the test has attached any sink.
    serverBefore_ = ServerCount();
    ::LoggerSetCallback(nullptr);
    ::SensorMsgInit(nullptr, nullptr);
}

void ExportTest::TearDown() {
    // Goes first, so that a failure scripted by the row cannot strike during the cleanup below.
    service().script().Reset();
    for (int index = 0; index < sensors_; ++index) service().sensor(index).SetEventSink(nullptr);
    // Must come before the counts are read: until the sinks are dropped and the library's state is
    // reset, references may still be held rightfully.
    vsn::ResetHostStateForTesting();
    for (const auto& [name, count] : service().Counts()) EXPECT_EQ(count, 0) << name << " not given back";
    EXPECT_EQ(ServerCount(), serverBefore_) << "a sink outlived its record";
    ::LoggerSetCallback(nullptr);
    ::SensorMsgInit(nullptr, nullptr);
    g_service = nullptr;
    HostTest::TearDown();
}

void ExportTest::AddSensors(const std::vector<SensorProfile>& profiles) {
    for (const SensorProfile& profile : profiles) service().AddSensor(profile);
    // Adds up over several calls, because TearDown visits exactly this many sensors from index 0.
    sensors_ += static_cast<int>(profiles.size());
}

// The enumerators are in ascending order and each test is "at least", so Given::SetUp sets the log
// callback, initialises and sets up, but does not enable. The exports are called directly, not as
// steps, so their results stay out of g_results.
void ExportTest::Reach(Given given, LogCallback log) {
    if (given >= Given::Logging) ::LoggerSetCallback(log);
    if (given >= Given::Initialised) {
        ASSERT_EQ(::HostInit(), 1);
    }
    if (given >= Given::SetUp) {
        ASSERT_EQ(::HostSetupAccelerometer(OnSample), 1);
    }
    if (given >= Given::Enabled) ::HostEnableSensor(1, 1);
    TheJournal().Clear();
    service().script().Reset();
}

void ExportTest::Run(const Row& row, LogCallback log) {
    AddSensors(row.sensors);
    // A failed ASSERT in Reach leaves only Reach; this check stops Run as well, before the steps
    // start from a state that was not reached.
    ASSERT_NO_FATAL_FAILURE(Reach(row.given, log));
    RunSteps(row.steps);
}

}  // namespace vsn::testing
