// Finding and configuring the accelerometer: every line of the search in its order, what is
// held afterwards, and what is released when the search gives up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "support/journal.h"
#include "support/table_rows.h"

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using ::testing::IsEmpty;
using testing::SensorProfile;
using testing::TheJournal;

// Runs HostSetupAccelerometer against a fake sensor service and checks what it logs, returns and
// keeps. Each row of kCases gives the sensors on offer, the platform calls that fail, and the
// expected result, lines and accepted sensor. Prepare turns a row into a service, and the
// parameterised test then compares the log, the registry and the reference counts. The single
// tests after it cover the exact order of platform calls, unusual property values, refusals before
// a search and a second attempt. No data is delivered here, so the sample function is empty; its
// address is compared with the one in the record.
void IgnoreSample(float, float, float) {}

// The profile's name is made of wide characters, so each char is widened singly, which suits plain
// ASCII names. Manufacturer, model and minimum interval keep the profile's defaults, which is why
// the table's rows can share kVendor and kMinimum.
SensorProfile Named(const char* name, std::vector<std::int32_t> states = {SENSOR_STATE_READY}) {
    SensorProfile profile;
    profile.name.clear();
    for (const char* c = name; *c != '\0'; ++c) profile.name.push_back(static_cast<WCHAR>(*c));
    profile.states = std::move(states);
    return profile;
}

struct Failure {
    std::string call;
    // 2 makes the second matching call fail, as for the state read after a permission request. In
    // the rows that keep the default, the call fails the first time it is made.
    int nth = 0;
};

struct SetupCase {
    std::string name;
    std::vector<SensorProfile> sensors;
    std::vector<Failure> failures;  // each fails with E_FAIL, shown as "{E}" in the lines
    std::int32_t result;
    std::vector<std::string> lines;  // "<p>" for a pointer
    // Counts from 0, so 1 means "sensor2" in the journal. A row with result 1 has to set it, since
    // the test uses it as an index once a record exists; -1 names no sensor.
    int accepted = -1;               // the index of the sensor the record holds
};

const char* const kEntry = "HostSetupSensor(1, <p>)";
const char* const kTryA = "Trying to configure sensor 'A'";
const char* const kTryB = "Trying to configure sensor 'B'";
const char* const kVendor = "Vendor: Vexa Labs, Model: VX-3";
const char* const kMinimum = "Minimum sample period is 16";

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

// For each sensor the search logs the name, vendor and model, sets the interest, then reads the
// state and the minimum interval. An unreadable vendor or model is logged and printed as (null); a
// failure at another of these steps rejects the sensor. Ready and initialising are accepted, and
// access denied leads to one permission request and a second reading. When the collection, the
// count or GetAt fails, the search stops at once: with three sensors and GetAt(1) failing, C is
// not tried and "No suitable sensor found" is not logged.
const std::vector<SetupCase> kCases = {
    {"the first and only sensor", {Named("A")}, {}, 1, {kEntry, "Found 1 sensors", kTryA, kVendor, kMinimum}, 0},
    {"no sensor of the type", {}, {}, 0, {kEntry, "Found 0 sensors", "No suitable sensor found"}},
    {"a sensor still initialising",
     {Named("A", {SENSOR_STATE_INITIALIZING})},
     {},
     1,
     {kEntry, "Found 1 sensors", kTryA, kVendor, kMinimum},
     0},
    {"the first not available, the second used",
     {Named("A", {SENSOR_STATE_NOT_AVAILABLE}), Named("B")},
     {},
     1,
     {kEntry, "Found 2 sensors", kTryA, kVendor, "Sensor is not ready for use: 1", kTryB, kVendor, kMinimum},
     1},
    {"no data",
     {Named("A", {SENSOR_STATE_NO_DATA})},
     {},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Sensor is not ready for use: 2", "No suitable sensor found"}},
    {"error",
     {Named("A", {SENSOR_STATE_ERROR})},
     {},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Sensor is not ready for use: 5", "No suitable sensor found"}},
    {"an unknown state",
     {Named("A", {77})},
     {},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Sensor is not ready for use: 77", "No suitable sensor found"}},
    {"access denied, then granted",
     {Named("A", {SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY})},
     {},
     1,
     {kEntry, "Found 1 sensors", kTryA, kVendor, kMinimum},
     0},
    {"access denied, granted, still denied",
     {Named("A", {SENSOR_STATE_ACCESS_DENIED})},
     {},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Sensor is not ready for use: 4", "No suitable sensor found"}},
    {"access denied, request refused",
     {Named("A", {SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY})},
     {{"manager.RequestPermissions(no window, permissions1[sensor1], modal)"}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot request sensor permissions: {E}", "No suitable sensor found"}},
    {"access denied, no collection for the request",
     {Named("A", {SENSOR_STATE_ACCESS_DENIED})},
     {{"CoCreateInstance(SensorCollection)"}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot create SensorCollection: {E}", "No suitable sensor found"}},
    {"access denied, granted, second state unreadable",
     {Named("A", {SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY})},
     {{"sensor1.GetState()", 2}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot get sensor state: {E}", "No suitable sensor found"}},
    {"manufacturer unreadable",
     {Named("A")},
     {{"sensor1.GetProperty(MANUFACTURER)"}},
     1,
     {kEntry, "Found 1 sensors", kTryA, "Cannot get sensor manufacturer: {E}", "Vendor: (null), Model: VX-3", kMinimum},
     0},
    {"model unreadable",
     {Named("A")},
     {{"sensor1.GetProperty(MODEL)"}},
     1,
     {kEntry, "Found 1 sensors", kTryA, "Cannot get sensor model: {E}", "Vendor: Vexa Labs, Model: (null)", kMinimum},
     0},
    {"friendly name unreadable",
     {Named("A"), Named("B")},
     {{"sensor1.GetFriendlyName()"}},
     1,
     {kEntry, "Found 2 sensors", "Cannot get friendly name for sensor: {E}", kTryB, kVendor, kMinimum},
     1},
    {"interest not declared",
     {Named("A")},
     {{"sensor1.SetEventInterest(DATA_UPDATED, 1)"}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot set sensor interests: {E}", "No suitable sensor found"}},
    {"state unreadable",
     {Named("A")},
     {{"sensor1.GetState()"}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot get sensor state: {E}", "No suitable sensor found"}},
    {"minimum interval unreadable",
     {Named("A")},
     {{"sensor1.GetProperty(MIN_REPORT_INTERVAL)"}},
     0,
     {kEntry, "Found 1 sensors", kTryA, kVendor, "Cannot get sensor minimum report interval: {E}",
      "No suitable sensor found"}},
    {"GetAt fails at index 1 of three",
     {Named("A", {SENSOR_STATE_NOT_AVAILABLE}), Named("B"), Named("C")},
     {{"collection.GetAt(1)"}},
     0,
     {kEntry, "Found 3 sensors", kTryA, kVendor, "Sensor is not ready for use: 1", "Cannot get accelerometer 1: {E}"}},
    {"no collection",
     {Named("A")},
     {{"manager.GetSensorsByType(ACCELEROMETER_3D)"}},
     0,
     {kEntry, "Cannot get sensor collection: {E}"}},
    {"no count", {Named("A")}, {{"collection.GetCount()"}}, 0, {kEntry, "Cannot get sensor count: {E}"}},
};

class SensorSetupTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Taken before any setup, so a handler left behind afterwards shows up as a difference.
        serverBefore = ServerCount();
    }

    ULONG serverBefore = 0;
};

// One row of kCases: a fresh service with the row's sensors and failures, HostInit done.
class SensorSetupCase : public SensorSetupTest, public ::testing::WithParamInterface<SetupCase> {
protected:
    void Prepare(const SetupCase& c) {
        for (const SensorProfile& profile : c.sensors) service().AddSensor(profile);
        ASSERT_EQ(HostInit(), 1);
        TheJournal().Clear();
        // Failures are armed last, so they hit the setup under test and not HostInit, without
        // which there would be no manager to search with.
        for (const Failure& failure : c.failures) service().script().Fail(failure.call, E_FAIL, failure.nth);
    }
};

TEST_P(SensorSetupCase, LogsItsLinesAndKeepsOnlyWhatItReturns) {
    const SetupCase& c = GetParam();
    // A failed ASSERT inside Prepare returns from Prepare alone; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(Prepare(c));
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), c.result);
    // Compares the whole list, so an extra line or a changed order fails just as a missing line
    // does.
    EXPECT_EQ(Masked(TheJournal().Lines()), c.lines);

    SensorRecord* record = TheSensorRegistry().FindSensorRecord(1);
    EXPECT_EQ(record != nullptr, c.result == 1);
    for (const auto& [name, count] : service().Counts()) {
        // With accepted 1 the expected counts are 1 for "sensor2", 0 for "sensor1" and the
        // collections, and 1 for the manager, which the host holds from HostInit on.
        const bool accepted = c.accepted >= 0 && name == "sensor" + std::to_string(c.accepted + 1);
        EXPECT_EQ(count, name == "manager" ? 1 : accepted ? 1 : 0) << name;
    }
    // A live handler holds one server reference; a setup that gave up destroyed its handler.
    EXPECT_EQ(ServerCount(), serverBefore + (c.result == 1 ? 1 : 0));
    if (record != nullptr) {
        EXPECT_EQ(record->sensor.get(), static_cast<ISensor*>(&service().sensor(c.accepted)));
        EXPECT_EQ(record->sampleFn, &IgnoreSample);
        EXPECT_EQ(record->minReportInterval, 16u);
    }
}

INSTANTIATE_TEST_SUITE_P(Search, SensorSetupCase, ::testing::ValuesIn(kCases), testing::TestName<SetupCase>);

TEST_F(SensorSetupTest, APermissionRequestAsksForThatSensorModallyAndReadsTheStateAgain) {
    // The fake reports these states one per reading: denied leads to the request, and ready at the
    // second reading to acceptance.
    service().AddSensor(Named("A", {SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY}));
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    ASSERT_EQ(HostSetupAccelerometer(IgnoreSample), 1);
    EXPECT_THAT(
        TheJournal().Calls(),
        ElementsAre("manager.GetSensorsByType(ACCELEROMETER_3D)", "collection.GetCount()", "collection.GetAt(0)",
                    "sensor1.GetFriendlyName()", "sensor1.GetProperty(MANUFACTURER)", "sensor1.GetProperty(MODEL)",
                    "sensor1.SetEventInterest(DATA_UPDATED, 1)", "sensor1.GetState()",
                    "CoCreateInstance(SensorCollection)", "permissions1.Clear()", "permissions1.Add(sensor1)",
                    "manager.RequestPermissions(no window, permissions1[sensor1], modal)", "sensor1.GetState()",
                    "sensor1.GetProperty(MIN_REPORT_INTERVAL)"));
    // The journal does not list releases, so the counts have to show them: the collection made for
    // the request is gone, and with it the reference it held on the sensor.
    EXPECT_EQ(service().createdCollections().at(0)->refs(), 0);
    EXPECT_TRUE(service().createdCollections().at(0)->added().empty()) << "the collection let its sensor go";
}

TEST_F(SensorSetupTest, TheMinimumIntervalIsStoredExactlyAsRead) {
    SensorProfile profile = Named("A");
    // The largest 32-bit value: the log prints it signed, as -1, while the record must keep it
    // unsigned.
    profile.minReportInterval = 4294967295u;
    service().AddSensor(profile);
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    ASSERT_EQ(HostSetupAccelerometer(IgnoreSample), 1);
    EXPECT_EQ(TheJournal().Lines().back(), "Minimum sample period is -1");
    EXPECT_EQ(TheSensorRegistry().FindSensorRecord(1)->minReportInterval, 4294967295u);
}

TEST_F(SensorSetupTest, StringsOfAnotherTypePrintAsNull) {
    SensorProfile profile = Named("A");
    // The property reads succeed but yield a number type instead of a string. Such a value must
    // not be read as a text pointer, so both texts print as (null), and setup still succeeds.
    profile.stringType = VT_UI4;
    service().AddSensor(profile);
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    ASSERT_EQ(HostSetupAccelerometer(IgnoreSample), 1);
    // Index 3 follows the entry, count and name lines; a "Cannot get" line would have moved it.
    EXPECT_EQ(TheJournal().Lines().at(3), "Vendor: (null), Model: (null)");
}

TEST_F(SensorSetupTest, WithoutASensorManagerNothingIsSearched) {
    service().AddSensor(Named("A"));
    // A usable sensor is on offer, so the 0 comes from the missing HostInit alone. The entry line
    // is logged before that check, and the unchanged server count below shows that no handler
    // remains.
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    EXPECT_EQ(Masked(TheJournal().Lines()),
              (std::vector<std::string>{kEntry, "No sensor manager (HostInit has not succeeded)"}));
    EXPECT_THAT(TheJournal().Calls(), IsEmpty());
    EXPECT_EQ(ServerCount(), serverBefore);
}

TEST_F(SensorSetupTest, ANullSampleFunctionIsRefusedBeforeAnySearch) {
    service().AddSensor(Named("A"));
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    // With HostInit done, the null function is the sole reason to refuse. The transcript lacks
    // even kEntry, so the check comes before the search logs its entry.
    EXPECT_EQ(HostSetupAccelerometer(nullptr), 0);
    EXPECT_THAT(TheJournal().Transcript(), ElementsAre("log: HostSetupAccelerometer No sample function"));
}

TEST_F(SensorSetupTest, AFailedSetupIsTriedAfreshNextTime) {
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    // Fails because the service has no sensor yet. The attempt must leave nothing registered, or
    // the next call would be answered with "already setup" instead of a new search.
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    service().AddSensor(Named("A"));
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 1);
    EXPECT_EQ(Masked(TheJournal().Lines()),
              (std::vector<std::string>{kEntry, "Found 0 sensors", "No suitable sensor found", kEntry,
                                        "Found 1 sensors", kTryA, kVendor, kMinimum}));
}

}  // namespace
}  // namespace vsn
