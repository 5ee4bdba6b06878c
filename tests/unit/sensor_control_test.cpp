// HostSetupAccelerometer, HostEnableSensor and HostSetSensorPeriod on a set-up accelerometer,
// and the exhaustive check that every platform call they make can fail without a reference
// left behind or dropped twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "support/journal.h"
#include "support/table_rows.h"

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::FakeSensor;
using testing::HostTest;
using ::testing::IsEmpty;
using testing::SensorProfile;
using testing::TheJournal;

// Drives the enable, disable and period operations against a fake sensor service and compares
// their log lines and platform calls. SetUpAccelerometer brings the host to the point where handle
// 1 exists, then clears the journal, so a test sees just its own entries. Transcript gives both
// kinds in order, Lines the log alone and Calls the platform alone. The last test records the
// calls of one full flow, then repeats the flow with a different call failing each time and checks
// the reference counts. The sample counters are global because the callbacks are plain functions.
int g_firstSamples = 0;
int g_secondSamples = 0;
void FirstSample(float, float, float) { ++g_firstSamples; }
void SecondSample(float, float, float) { ++g_secondSamples; }

class SensorControlTest : public HostTest {
protected:
    // One ready accelerometer, set up; the journal starts empty.
    void SetUpAccelerometer() {
        // The order matters: the search can find only a sensor that was added before it, and setup
        // returns 0 until HostInit has succeeded.
        service().AddSensor();
        ASSERT_EQ(HostInit(), 1);
        ASSERT_EQ(HostSetupAccelerometer(FirstSample), 1);
        TheJournal().Clear();
    }
    // Index 0 here is "sensor1" in the journal and handle 1 for the host.
    FakeSensor& sensor() { return service().sensor(0); }
};

TEST_F(SensorControlTest, BeforeSetupNoHandleIsKnown) {
    HostEnableSensor(2, 1);
    HostEnableSensor(1, 1);
    HostSetSensorPeriod(1, 16);
    // The transcript would also show platform calls, so these lines prove that an unknown handle
    // is turned away before one is made.
    EXPECT_THAT(TheJournal().Transcript(),
                ElementsAre("log: HostEnableSensor(2, 1)", "log: Enable/disable for nonexistent sensor 2",
                            "log: HostEnableSensor(1, 1)", "log: Enable/disable for nonexistent sensor 1",
                            "log: HostSetSensorPeriod(1, 16)", "log: Setting period for nonexistent sensor 1"));
}

TEST_F(SensorControlTest, EnableAttachesTheRecordsSinkAndDisableDetachesIt) {
    SetUpAccelerometer();
    ISensorEvents* sink = TheSensorRegistry().FindSensorRecord(1)->sink.get();
    // 5 enables just as 1 does. The second disable below goes to the sensor again, so the host
    // does not skip a detach that was already done.
    HostEnableSensor(1, 5);
    EXPECT_EQ(sensor().sink(), sink);
    HostEnableSensor(1, 0);
    HostEnableSensor(1, 0);
    EXPECT_EQ(sensor().sink(), nullptr);
    HostEnableSensor(2, 1);
    EXPECT_THAT(
        Masked(TheJournal().Transcript()),
        ElementsAre("log: HostEnableSensor(1, 5)", "log: Enabling sensor 1, handler <p>", "sensor1.SetEventSink(sink)",
                    "log: HostEnableSensor(1, 0)", "log: Disabling sensor 1", "sensor1.SetEventSink(null)",
                    "log: HostEnableSensor(1, 0)", "log: Disabling sensor 1", "sensor1.SetEventSink(null)",
                    "log: HostEnableSensor(2, 1)", "log: Enable/disable for nonexistent sensor 2"));
    // Masked hid the address above, so it is checked here. The 17 bytes hold the 16 hexadecimal
    // digits of a 64-bit pointer and the terminator.
    char pointer[17];
    log_format::FormatText(pointer, sizeof pointer, "%p", sink);
    EXPECT_EQ(TheJournal().Lines().at(1), std::string("Enabling sensor 1, handler ") + pointer);
}

TEST_F(SensorControlTest, AFailedAttachOrDetachIsLogged) {
    SetUpAccelerometer();
    service().script().Fail("sensor1.SetEventSink(sink)", E_FAIL);
    service().script().Fail("sensor1.SetEventSink(null)", E_FAIL);
    HostEnableSensor(1, 1);
    HostEnableSensor(1, 0);
    EXPECT_THAT(Masked(TheJournal().Lines()),
                ElementsAre("HostEnableSensor(1, 1)", "Enabling sensor 1, handler <p>", "Cannot enable sensor: {E}",
                            "HostEnableSensor(1, 0)", "Disabling sensor 1", "Cannot disable sensor: {E}"));
    // A failed detach leaves the record and its sink in place.
    EXPECT_NE(TheSensorRegistry().FindSensorRecord(1)->sink.get(), nullptr);
}

struct PeriodCase {
    std::string name;
    std::uint32_t period;
    // The entry line prints the period as a signed number, which is why 4294967295 appears as -1.
    const char* entry;
    // The larger of the requested period and the sensor's minimum of 16: 15 is raised to 16, 17
    // stays 17. The comparison has to be unsigned, or 4294967295 would count as -1 and be raised
    // too.
    std::uint32_t applied;
};

void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PeriodCase> kPeriodCases = {
    {"0", 0, "HostSetSensorPeriod(1, 0)", 16},
    {"15", 15, "HostSetSensorPeriod(1, 15)", 16},
    {"16", 16, "HostSetSensorPeriod(1, 16)", 16},
    {"17", 17, "HostSetSensorPeriod(1, 17)", 17},
    {"4294967295", 4294967295u, "HostSetSensorPeriod(1, -1)", 4294967295u},
};

class SensorPeriodCase : public SensorControlTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(SensorPeriodCase, NeverGoesBelowTheSensorsMinimum) {
    const PeriodCase& c = GetParam();
    SetUpAccelerometer();
    HostSetSensorPeriod(1, c.period);
    const std::string applied = std::to_string(c.applied);
    EXPECT_THAT(TheJournal().Lines(), ElementsAre(c.entry));
    // A new value set for every call.
    EXPECT_THAT(TheJournal().Calls(),
                ElementsAre("CoCreateInstance(PortableDeviceValues)",
                            "valueset1.SetUnsignedIntegerValue(CURRENT_REPORT_INTERVAL, " + applied + ")",
                            "sensor1.SetProperties(CURRENT_REPORT_INTERVAL=" + applied + ")"));
    EXPECT_EQ(sensor().reportInterval(), c.applied);
    // The fake service still lists the value sets after the host has let go of them, so a count
    // above 0 would be a reference the host kept.
    for (const auto& set : service().createdValues()) EXPECT_EQ(set->refs(), 0) << set->name();
}

INSTANTIATE_TEST_SUITE_P(Periods, SensorPeriodCase, ::testing::ValuesIn(kPeriodCases), testing::TestName<PeriodCase>);

TEST_F(SensorControlTest, EveryPeriodChangeMakesANewValueSet) {
    SetUpAccelerometer();
    HostSetSensorPeriod(1, 20);
    HostSetSensorPeriod(1, 30);
    EXPECT_THAT(TheJournal().Calls(), ElementsAre("CoCreateInstance(PortableDeviceValues)",
                                                  "valueset1.SetUnsignedIntegerValue(CURRENT_REPORT_INTERVAL, 20)",
                                                  "sensor1.SetProperties(CURRENT_REPORT_INTERVAL=20)",
                                                  "CoCreateInstance(PortableDeviceValues)",
                                                  "valueset2.SetUnsignedIntegerValue(CURRENT_REPORT_INTERVAL, 30)",
                                                  "sensor1.SetProperties(CURRENT_REPORT_INTERVAL=30)"));
    for (const auto& set : service().createdValues()) EXPECT_EQ(set->refs(), 0) << set->name();
}

struct FailedStepCase {
    std::string name;
    // Names the call in the journal's wording, arguments included: the 20 is the period that the
    // test passes.
    const char* call;
    const char* line;
};

void PrintTo(const FailedStepCase& c, std::ostream* out) { *out << c.name; }

const std::vector<FailedStepCase> kFailedStepCases = {
    {"no value set", "CoCreateInstance(PortableDeviceValues)", "Cannot create PortableDeviceValues: {E}"},
    {"value not set", "valueset1.SetUnsignedIntegerValue(CURRENT_REPORT_INTERVAL, 20)",
     "Cannot set current report interval: {E}"},
    {"properties not set", "sensor1.SetProperties(CURRENT_REPORT_INTERVAL=20)", "Cannot set sensor properties: {E}"},
};

class FailedPeriodStepCase : public SensorControlTest, public ::testing::WithParamInterface<FailedStepCase> {};

TEST_P(FailedPeriodStepCase, IsLoggedAndReleasesWhatItMade) {
    const FailedStepCase& c = GetParam();
    SetUpAccelerometer();
    service().script().Reset();
    service().script().Fail(c.call, E_FAIL);
    HostSetSensorPeriod(1, 20);
    EXPECT_THAT(Masked(TheJournal().Lines()), ElementsAre("HostSetSensorPeriod(1, 20)", c.line)) << c.call;
    for (const auto& set : service().createdValues()) EXPECT_EQ(set->refs(), 0) << set->name();
}

INSTANTIATE_TEST_SUITE_P(PeriodChange, FailedPeriodStepCase, ::testing::ValuesIn(kFailedStepCases),
                         testing::TestName<FailedStepCase>);

TEST_F(SensorControlTest, ASecondSetupChangesNothing) {
    SetUpAccelerometer();
    g_firstSamples = g_secondSamples = 0;
    EXPECT_EQ(HostSetupAccelerometer(SecondSample), 0);
    EXPECT_THAT(TheJournal().Transcript(), ElementsAre("log: Accelerometer sensor is already setup"));
    // Data reaches the sample function through the attached sink, so the sensor is enabled before
    // the report is delivered. The one sample for FirstSample shows that the refused setup did not
    // replace it.
    HostEnableSensor(1, 1);
    sensor().DeliverData(&service().MakeReport(0.0, 0.0, 1.0, false));
    EXPECT_EQ(g_firstSamples, 1);
    EXPECT_EQ(g_secondSamples, 0);
    HostEnableSensor(1, 0);
}

TEST_F(SensorControlTest, ALeavingSensorStaysRegistered) {
    SetUpAccelerometer();
    HostEnableSensor(1, 1);
    sensor().DeliverLeave();
    // Had leaving removed the record, this would log a nonexistent sensor.
    HostEnableSensor(1, 0);
    EXPECT_THAT(Masked(TheJournal().Lines()),
                ElementsAre("HostEnableSensor(1, 1)", "Enabling sensor 1, handler <p>", "Sensor 1 has disappeared",
                            "HostEnableSensor(1, 0)", "Disabling sensor 1"));
}

// The whole host flow with a search that goes through a rejected sensor and a permission
// request, so that every kind of platform call is on the way.
void HostFlow() {
    // The result is not checked: with an injected failure setup may return 0, and the calls after
    // it then just log an unknown handle.
    HostSetupAccelerometer(FirstSample);
    HostEnableSensor(1, 1);
    HostSetSensorPeriod(1, 20);
    HostEnableSensor(1, 0);
}

TEST_F(SensorControlTest, EveryFailingCallLeavesTheCountsBalanced) {
    // Each run needs a fresh service. The first sensor is turned down as not available; the second
    // reports access denied, then ready when its state is read again after the permission request,
    // so it is the one accepted.
    auto prepare = [this] {
        Restart();
        SensorProfile rejected;
        rejected.states = {SENSOR_STATE_NOT_AVAILABLE};
        service().AddSensor(rejected);
        SensorProfile denied;
        denied.states = {SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY};
        service().AddSensor(denied);
        ASSERT_EQ(HostInit(), 1);
        // Reset and Clear come after HostInit, so that call number 0 of the script and the first
        // call in the journal are the same one.
        service().script().Reset();
        TheJournal().Clear();
    };

    prepare();
    HostFlow();
    const std::vector<std::string> calls = TheJournal().Calls();
    // Guards the loop below: a flow that gave up early would yield few calls and leave little to
    // fail.
    ASSERT_GE(calls.size(), 20u);
    // The undisturbed run ended with one live handler, so one less is the count without a handler.
    const ULONG serverBefore = ServerCount() - 1;  // the accepted sensor's handler is alive

    for (std::size_t failing = 0; failing < calls.size(); ++failing) {
        SCOPED_TRACE("failing call " + std::to_string(failing) + ": " + calls[failing]);
        prepare();
        service().script().FailCallNumber(static_cast<int>(failing), E_FAIL);
        HostFlow();
        // Read from the registry because it depends on the call: an unreadable manufacturer still
        // lets setup succeed, a missing sensor collection does not.
        const bool setUp = TheSensorRegistry().FindSensorRecord(1) != nullptr;
        // The host keeps its manager in every run. The second sensor is held just when setup
        // succeeded; the first one, the collections and the value sets must be back at 0.
        for (const auto& [name, count] : service().Counts())
            EXPECT_EQ(count, name == "manager" ? 1 : setUp && name == "sensor2" ? 1 : 0) << name;
        EXPECT_TRUE(service().OverReleased().empty());
        EXPECT_EQ(ServerCount(), serverBefore + (setUp ? 1 : 0));
    }
}

}  // namespace
}  // namespace vsn
