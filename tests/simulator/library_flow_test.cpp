// The simulator as a host's tests use it: installed in the process, the sensor library (a fresh
// copy for each case) finds its accelerometers through its own CoCreateInstance calls, and what
// the host drives through the C API reaches the library, as the library's log lines and samples
// show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library_host.h"
#include "support/deadline.h"
#include "vexa_sensor_simulator.h"

namespace vsn::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;

using ThroughTheLibrary = SimulatorCase;

TEST_F(ThroughTheLibrary, TheLibraryConfiguresTheAccelerometerAndItsSamplesFlowWhileEnabled) {
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_TRUE(Logged("Found 1 sensors"));
    EXPECT_TRUE(Logged("Trying to configure sensor 'Test Accelerometer'"));
    EXPECT_TRUE(Logged("Vendor: Vexa Labs, Model: VX-9"));
    EXPECT_TRUE(Logged("Minimum sample period is 16"));
    EXPECT_EQ(VsnSimIsAttached(id), 0);
    EXPECT_EQ(VsnSimDeliver(id, 0.5, -0.25, 1.0), 0);  // no sink yet

    library_->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimIsAttached(id), 1);
    EXPECT_EQ(VsnSimDeliver(id, 0.5, -0.25, 1.0), 1);
    ASSERT_EQ(Samples().size(), 1u);  // before VsnSimDeliver returned
    EXPECT_FLOAT_EQ(Samples()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(Samples()[0].y, -0.25f);
    EXPECT_FLOAT_EQ(Samples()[0].z, 1.0f);
    EXPECT_EQ(VsnSimReportsDelivered(id), 1u);

    library_->HostSetOrientation(1);  // turns x and y around
    EXPECT_EQ(VsnSimDeliver(id, 0.5, -0.25, 1.0), 1);
    ASSERT_EQ(Samples().size(), 2u);
    EXPECT_FLOAT_EQ(Samples()[1].x, -0.5f);
    EXPECT_FLOAT_EQ(Samples()[1].y, 0.25f);

    library_->HostEnableSensor(1, 0);
    EXPECT_EQ(VsnSimIsAttached(id), 0);
    EXPECT_EQ(VsnSimDeliver(id, 0.5, -0.25, 1.0), 0);
    EXPECT_EQ(Samples().size(), 2u);
    EXPECT_EQ(VsnSimReportsDelivered(id), 2u);
}

TEST_F(ThroughTheLibrary, TheIntervalIsTheOneTheLibraryLastSet) {
    const std::int32_t id = Add(Accelerometer());
    EXPECT_EQ(VsnSimRequestedInterval(id), 0u);
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_EQ(VsnSimRequestedInterval(id), 0u);  // the setup sets none
    const struct {
        std::uint32_t period;
        std::uint32_t requested;  // the library never asks below the minimum
    } rows[] = {{50, 50}, {5, 16}, {0, 16}, {1000, 1000}, {17, 17}};
    for (const auto& row : rows) {
        library_->HostSetSensorPeriod(1, row.period);
        EXPECT_EQ(VsnSimRequestedInterval(id), row.requested) << row.period;
    }
}

TEST_F(ThroughTheLibrary, SensorsAreOfferedInTheOrderAddedAndThoseThatLeftAreNot) {
    const std::int32_t gone = Add(Accelerometer("Gone"));
    const std::int32_t notReady = Add(Accelerometer("Not ready", VSN_SIM_NOT_AVAILABLE));
    const std::int32_t used = Add(Accelerometer("Used"));
    EXPECT_EQ(VsnSimLeave(gone), 1);
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_TRUE(Logged("Found 2 sensors"));
    const std::vector<std::string> lines = LogLines();
    EXPECT_THAT(lines, Not(Contains("Trying to configure sensor 'Gone'")));
    EXPECT_THAT(lines, Contains("Trying to configure sensor 'Not ready'"));
    EXPECT_THAT(lines, Contains("Sensor is not ready for use: 1"));
    EXPECT_THAT(lines, Contains("Trying to configure sensor 'Used'"));
    library_->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimIsAttached(used), 1);
    EXPECT_EQ(VsnSimIsAttached(notReady), 0);
    EXPECT_EQ(VsnSimIsAttached(gone), 0);
}

TEST_F(ThroughTheLibrary, WithoutAnAccelerometerTheSearchAnswersNotFound) {
    ASSERT_EQ(library_->HostInit(), 1);
    EXPECT_EQ(library_->HostSetupAccelerometer(SampleFn), 0);
    EXPECT_THAT(LogLines(), Contains("Cannot get sensor collection: " + StatusText(kNotFound)));
}

TEST_F(ThroughTheLibrary, NamesAreUtf8AndAStringLeftOutIsNotFound) {
    // The library logs UTF-16 code units up to U+00FF as themselves and any other as '?'.
    const std::int32_t first = Add(Accelerometer("Capteur d'acc\xC3\xA9l\xC3\xA9ration \xE2\x86\x92 \xF0\x9F\x98\x80"));
    ASSERT_NE(first, 0);
    VsnSimAccelerometer unnamed = Accelerometer(nullptr);
    Add(unnamed);
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_TRUE(
        Logged("Trying to configure sensor 'Capteur d'acc\xE9l\xE9ration ? ?"
               "?'"));

    // A second library meets the unnamed sensor first.
    ClearLog();
    VsnSimUninstall();
    ASSERT_EQ(VsnSimInstall(), 1);
    Add(Accelerometer(nullptr));
    VsnSimAccelerometer anonymous = Accelerometer("Anonymous");
    anonymous.vendor = nullptr;
    anonymous.model = nullptr;
    const std::int32_t used = Add(anonymous);
    const FreshLibrary second;
    ASSERT_EQ(second.error(), "");
    ASSERT_EQ(second->HostInit(), 1);
    ASSERT_EQ(second->HostSetupAccelerometer(SampleFn), 1);
    const std::vector<std::string> lines = LogLines();
    EXPECT_THAT(lines, Contains("Cannot get friendly name for sensor: " + StatusText(kNotFound)));
    EXPECT_THAT(lines, Contains("Cannot get sensor manufacturer: " + StatusText(kNotFound)));
    EXPECT_THAT(lines, Contains("Cannot get sensor model: " + StatusText(kNotFound)));
    EXPECT_THAT(lines, Contains("Vendor: (null), Model: (null)"));
    second->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimIsAttached(used), 1);
}

TEST_F(ThroughTheLibrary, APermissionRequestAnswersAsDescribed) {
    const struct {
        std::int32_t permission;
        std::int32_t setUp;
        const char* line;  // the library's, or null for none
        std::int32_t status;
    } rows[] = {
        {VSN_SIM_PERMISSION_GRANT, 1, nullptr, 0},
        {VSN_SIM_PERMISSION_DENY, 0, "Cannot request sensor permissions: ", kAccessDenied},
        {VSN_SIM_PERMISSION_FAIL, 0, "Cannot request sensor permissions: ", kFail},
    };
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.permission);
        std::optional<FreshLibrary> fresh;
        const FreshLibrary& library = LibraryForRow(index, fresh);
        ASSERT_EQ(library.error(), "");
        const std::int32_t id = Add(Accelerometer("Locked", VSN_SIM_ACCESS_DENIED, row.permission));
        ASSERT_EQ(library->HostInit(), 1);
        EXPECT_EQ(library->HostSetupAccelerometer(SampleFn), row.setUp);
        EXPECT_EQ(VsnSimPermissionRequests(id), 1);
        if (row.line != nullptr) {
            EXPECT_THAT(LogLines(), Contains(row.line + StatusText(row.status)));
        }
        if (row.setUp == 1) {
            EXPECT_THAT(LogLines(), Contains("Minimum sample period is 16"));
            library->HostEnableSensor(1, 1);
            EXPECT_EQ(VsnSimIsAttached(id), 1);
        }
    }
}

TEST_F(ThroughTheLibrary, AReadySensorIsNotAskedForPermission) {
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_EQ(VsnSimPermissionRequests(id), 0);
}

TEST_F(ThroughTheLibrary, StateChangesAndLeavingReachTheLibrarysSink) {
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_EQ(VsnSimSetState(id, VSN_SIM_NO_DATA), 1);  // before the enable: the library lets it pass
    EXPECT_THAT(LogLines(), Not(Contains("SensorEventHandler::OnStateChanged(<p>, 2)")));

    library_->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimSetState(id, VSN_SIM_INITIALIZING), 1);
    EXPECT_TRUE(Logged("SensorEventHandler::OnStateChanged(<p>, 3)"));  // before VsnSimSetState returned
    EXPECT_EQ(VsnSimSetState(id, VSN_SIM_READY), 1);
    EXPECT_TRUE(Logged("SensorEventHandler::OnStateChanged(<p>, 0)"));

    EXPECT_EQ(VsnSimLeave(id), 1);
    EXPECT_TRUE(Logged("Sensor 1 has disappeared"));
    EXPECT_EQ(VsnSimLeave(id), 0);  // once
    EXPECT_EQ(VsnSimDeliver(id, 0, 0, 1), 0);
    EXPECT_EQ(VsnSimSetState(id, VSN_SIM_READY), 0);
    EXPECT_EQ(VsnSimStreamGravity(id), 0);
    library_->HostEnableSensor(1, 0);
}

TEST_F(ThroughTheLibrary, AStreamReportsOnlyWhileASinkIsAttachedAtTheIntervalInForce) {
    Deadline deadline(30s, "streaming gravity");
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    ASSERT_EQ(VsnSimStreamGravity(id), 1);  // before the enable: it waits for a sink
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(VsnSimReportsDelivered(id), 0u);

    library_->HostEnableSensor(1, 1);
    ASSERT_TRUE(WaitForSamples(3, 10s));
    for (const Sample& sample : Samples()) {
        const double g = std::sqrt(sample.x * sample.x + sample.y * sample.y + sample.z * sample.z);
        EXPECT_NEAR(g, 1.0, 0.1);
    }
    library_->HostEnableSensor(1, 0);  // the library waits for a report under way
    const std::uint64_t delivered = VsnSimReportsDelivered(id);
    const std::size_t samples = Samples().size();
    EXPECT_GE(delivered, samples);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(VsnSimReportsDelivered(id), delivered);
    EXPECT_EQ(Samples().size(), samples);

    // Attached again, at 100 ms: the first report 100 ms after the attach and each next one 100 ms
    // after the one before, never earlier, so at most one per 100 ms from the attach to the stop
    // (at the minimum, 16 ms, about six times as many would come).
    library_->HostSetSensorPeriod(1, 100);
    EXPECT_EQ(VsnSimRequestedInterval(id), 100u);
    ClearSamples();
    const auto attached = std::chrono::steady_clock::now();
    library_->HostEnableSensor(1, 1);
    EXPECT_TRUE(WaitForSamples(2, 10s));
    VsnSimStopStream(id);  // returns after its last report returned
    const auto stopped = std::chrono::steady_clock::now();
    const std::size_t slow = Samples().size();
    EXPECT_GE(slow, 2u);
    EXPECT_LE(slow, static_cast<std::size_t>((stopped - attached) / 100ms));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Samples().size(), slow);
    library_->HostEnableSensor(1, 0);
}

// A host whose sample function blocks for three intervals on one sample holds up the service's
// thread: the reports after it come late, and never closer to each other than the interval. Each
// is due an interval after the one before was delivered, read once the sample function returned,
// so the stamps that the sample function takes as it begins are at least that far apart.
TEST_F(ThroughTheLibrary, ASampleFunctionThatBlocksShiftsTheReportsAfterItInsteadOfBunchingThem) {
    constexpr auto kInterval = 30ms;
    Deadline deadline(60s, "streaming to a sample function that blocks once");
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    library_->HostSetSensorPeriod(1, static_cast<std::uint32_t>(kInterval.count()));
    ASSERT_EQ(VsnSimStreamGravity(id), 1);
    library_->HostEnableSensor(1, 1);
    ASSERT_TRUE(WaitForSamples(2, 30s));
    RunInsideNextSample([&] { std::this_thread::sleep_for(3 * kInterval); });
    ASSERT_TRUE(WaitForSamples(12, 30s));
    library_->HostEnableSensor(1, 0);
    VsnSimStopStream(id);

    const std::vector<Sample> samples = Samples();
    auto longest = std::chrono::steady_clock::duration::zero();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto gap = samples[i].at - samples[i - 1].at;
        EXPECT_GE(gap, kInterval) << "samples " << i - 1 << " and " << i;
        longest = std::max(longest, gap);
    }
    EXPECT_GE(longest, 4 * kInterval) << "the blocked sample held the next report back";
}

TEST_F(ThroughTheLibrary, EveryFailCallNameReachesTheLibrarysLine) {
    // The permission rows need a sensor whose access is denied, granted on request.
    const struct {
        const char* call;
        const char* line;  // the library's, followed by the status's text; null: none
        bool denied;
    } rows[] = {
        {"CreateInstance:SensorManager", "Cannot create instance of SensorManager: ", false},
        {"CreateInstance:SensorCollection", "Cannot create SensorCollection: ", true},
        {"CreateInstance:PortableDeviceValues", "Cannot create PortableDeviceValues: ", false},
        {"ISensorManager::GetSensorsByType", "Cannot get sensor collection: ", false},
        {"ISensorManager::RequestPermissions", "Cannot request sensor permissions: ", true},
        {"ISensorCollection::GetCount", "Cannot get sensor count: ", false},
        {"ISensorCollection::GetAt", "Cannot get accelerometer 0: ", false},
        {"ISensor::GetFriendlyName", "Cannot get friendly name for sensor: ", false},
        {"ISensor::GetProperty", "Cannot get sensor manufacturer: ", false},
        {"ISensor::GetState", "Cannot get sensor state: ", false},
        {"ISensor::SetEventInterest", "Cannot set sensor interests: ", false},
        {"ISensor::SetEventSink", "Cannot enable sensor: ", false},
        {"ISensor::SetProperties", "Cannot set sensor properties: ", false},
        {"ISensorDataReport::GetSensorValue", "Cannot get accelerometer X value: ", false},
        {"IPortableDeviceValues::SetUnsignedIntegerValue", "Cannot set current report interval: ", false},
        // The library does not check these two: the permission request meets an empty
        // collection (Add) or the one it would have had anyway (Clear).
        {"ISensorCollection::Add", "Sensor is not ready for use: 4", true},
        {"ISensorCollection::Clear", "Minimum sample period is 16", true},
    };
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.call);
        std::optional<FreshLibrary> fresh;
        const FreshLibrary& library = LibraryForRow(index, fresh);
        ASSERT_EQ(library.error(), "");
        const std::int32_t id = Add(row.denied ? Accelerometer("Locked", VSN_SIM_ACCESS_DENIED) : Accelerometer());
        ASSERT_EQ(VsnSimFailCall(row.call, kInjected, 1), 1);
        // Every step of a host's flow that reaches a platform call.
        if (library->HostInit() == 1 && library->HostSetupAccelerometer(SampleFn) == 1) {
            library->HostEnableSensor(1, 1);
            library->HostSetSensorPeriod(1, 20);
            VsnSimDeliver(id, 0.5, -0.25, 1.0);
        }
        const std::string line = std::string(row.line) +
                                 (row.line[std::strlen(row.line) - 1] == ' ' ? StatusText(kInjected) : std::string());
        EXPECT_THAT(LogLines(), Contains(line));
        library->HostEnableSensor(1, 0);
    }
}

TEST_F(ThroughTheLibrary, AFailureAnswersTheNextTimesCallsOnly) {
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    library_->HostEnableSensor(1, 1);
    ASSERT_EQ(VsnSimFailCall("ISensorDataReport::GetSensorValue", kInjected, 2), 1);
    for (int report = 0; report < 4; ++report) VsnSimDeliver(id, 0.5, -0.25, 1.0);
    EXPECT_EQ(Samples().size(), 2u);  // the first two reports failed their first read
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Cannot get accelerometer X value: " + StatusText(kInjected)), 2);
    library_->HostEnableSensor(1, 0);
}

TEST_F(ThroughTheLibrary, UninstallDetachesTheSinkAndTheCensusKeepsOnlyWhatTheLibraryHolds) {
    VsnSimCensus before{};
    VsnSimGetCensus(&before);
    EXPECT_EQ(before.classObjects, 3);
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);
    library_->HostEnableSensor(1, 1);
    library_->HostSetSensorPeriod(1, 20);
    ASSERT_EQ(VsnSimStreamGravity(id), 1);
    ASSERT_TRUE(WaitForSamples(2, 10s));
    VsnSimUninstall();
    EXPECT_EQ(VsnSimIsAttached(id), 0);  // forgotten
    const std::size_t samples = Samples().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Samples().size(), samples);

    // The library keeps its manager (HostInit's) and the sensor of its record for the life of the
    // load; nothing else of the service is alive.
    VsnSimCensus after{};
    VsnSimGetCensus(&after);
    EXPECT_EQ(after.managers - before.managers, 1);
    EXPECT_EQ(after.sensors - before.sensors, 1);
    EXPECT_EQ(after.collections - before.collections, 0);
    EXPECT_EQ(after.reports - before.reports, 0);
    EXPECT_EQ(after.valueSets - before.valueSets, 0);
    EXPECT_EQ(after.classObjects, 0);
    library_->HostEnableSensor(1, 0);  // the library's detach meets a service that has gone

    // And again: a second install serves a second library.
    ASSERT_EQ(VsnSimInstall(), 1);
    const VsnSimAccelerometer again = Accelerometer();
    EXPECT_EQ(VsnSimAddAccelerometer(&again), 1);
    const FreshLibrary second;
    ASSERT_EQ(second->HostInit(), 1);
    ASSERT_EQ(second->HostSetupAccelerometer(SampleFn), 1);
    second->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimDeliver(1, 0, 0, -1), 1);
    second->HostEnableSensor(1, 0);
}

}  // namespace
}  // namespace vsn::testing
