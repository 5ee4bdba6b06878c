// The C API's own contract: bad arguments, descriptions of any size, install and uninstall,
// trace files and their streams, and calls made from inside the library's sink, on the
// service's threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library_host.h"
#include "support/deadline.h"
#include "support/loaded_library.h"
#include "support/temporary_file.h"
#include "vexa_sensor_simulator.h"

namespace vsn::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using SimulatorApi = SimulatorCase;

TEST_F(SimulatorApi, EveryExportResolvesByNameAndOnWindowsByItsOrdinal) {
    const LoadedLibrary simulator(VSN_SIMULATOR_FILE);
    ASSERT_TRUE(simulator.loaded()) << simulator.error();
    // The export list expands to one row per function, its name as a string beside its ordinal, so
    // an export added to the list is checked here without further work.
    const struct {
        const char* name;
        unsigned ordinal;
    } listed[] = {
#define VSN_EXPORT(name, ordinal) {#name, ordinal},
#include "simulator/exports.inc"
    };
    for (const auto& row : listed) {
        EXPECT_NE(simulator.Symbol(row.name), nullptr) << row.name;
#ifdef _WIN32
        EXPECT_EQ(simulator.Ordinal(row.ordinal), simulator.Symbol(row.name)) << row.name << " at " << row.ordinal;
#endif
    }
    // The test program calls the simulator directly, so loading its file by name must give the
    // module already in the process. A second module would have its own sensors and its own
    // function addresses.
    EXPECT_EQ(simulator.Symbol("VsnSimInstall"), reinterpret_cast<void*>(&VsnSimInstall));
}

TEST_F(SimulatorApi, BadArgumentsAnswer0AndChangeNothing) {
    const VsnSimAccelerometer good = Accelerometer();
    const std::int32_t id = Add(good);
    // With 1 as the only sensor number in use, 2 serves below as a number that no sensor has.
    ASSERT_EQ(id, 1);
    // Changes one thing in a copy of a description that was accepted, so an answer of 0 can only
    // be due to that change.
    const auto with = [&](auto change) {
        VsnSimAccelerometer sensor = good;
        change(sensor);
        return VsnSimAddAccelerometer(&sensor);
    };
    // The file exists and holds a valid row, so the StreamTrace call for sensor 2 is refused for
    // its sensor number and not for its file.
    const std::string path = (ScratchFolder() / "good.csv").string();
    std::ofstream(path) << "0,0,-1\n";
    // The calls run while this table is being initialised, from top to bottom, and the loop after
    // it only compares the answers. A row therefore sees the effects of the rows above it, which
    // should be none.
    const struct {
        const char* call;
        std::int32_t answer;
    } rows[] = {
        {"AddAccelerometer(NULL)", VsnSimAddAccelerometer(nullptr)},
        {"AddAccelerometer size 0", with([](VsnSimAccelerometer& s) { s.size = 0; })},
        {"AddAccelerometer size short of the name",
         with([](VsnSimAccelerometer& s) { s.size = offsetof(VsnSimAccelerometer, name); })},
        {"AddAccelerometer state -1", with([](VsnSimAccelerometer& s) { s.state = -1; })},
        {"AddAccelerometer state 6", with([](VsnSimAccelerometer& s) { s.state = 6; })},
        {"AddAccelerometer permission -1", with([](VsnSimAccelerometer& s) { s.permission = -1; })},
        {"AddAccelerometer permission 3", with([](VsnSimAccelerometer& s) { s.permission = 3; })},
        {"AddAccelerometer name not UTF-8", with([](VsnSimAccelerometer& s) { s.name = "caf\xE9"; })},
        {"AddAccelerometer vendor overlong", with([](VsnSimAccelerometer& s) { s.vendor = "\xC0\xAF"; })},
        {"AddAccelerometer model a surrogate", with([](VsnSimAccelerometer& s) { s.model = "\xED\xA0\x80"; })},
        {"Deliver(0)", VsnSimDeliver(0, 0, 0, 1)},
        {"Deliver(2)", VsnSimDeliver(2, 0, 0, 1)},
        {"Deliver(-1)", VsnSimDeliver(-1, 0, 0, 1)},
        {"StreamGravity(0)", VsnSimStreamGravity(0)},
        {"StreamGravity(2)", VsnSimStreamGravity(2)},
        {"StreamTrace(2, good file)", VsnSimStreamTrace(2, path.c_str(), 0)},
        {"StreamTrace(1, NULL)", VsnSimStreamTrace(id, nullptr, 0)},
        {"SetState(1, -1)", VsnSimSetState(id, -1)},
        {"SetState(1, 6)", VsnSimSetState(id, 6)},
        {"SetState(2, READY)", VsnSimSetState(2, VSN_SIM_READY)},
        {"Leave(0)", VsnSimLeave(0)},
        {"Leave(2)", VsnSimLeave(2)},
        {"FailCall(NULL)", VsnSimFailCall(nullptr, kInjected, 1)},
        {"FailCall unknown name", VsnSimFailCall("ISensor::GetData", kInjected, 1)},
        {"FailCall name in other case", VsnSimFailCall("isensor::getstate", kInjected, 1)},
        {"FailCall S_OK", VsnSimFailCall("ISensor::GetState", 0, 1)},
        {"FailCall S_FALSE", VsnSimFailCall("ISensor::GetState", 1, 1)},
        {"FailCall times 0", VsnSimFailCall("ISensor::GetState", kInjected, 0)},
        {"FailCall times -1", VsnSimFailCall("ISensor::GetState", kInjected, -1)},
        {"IsAttached(2)", VsnSimIsAttached(2)},
        {"IsStreaming(2)", VsnSimIsStreaming(2)},
        {"IsStreaming(1) without a stream", VsnSimIsStreaming(id)},
        {"RequestedInterval(2)", static_cast<std::int32_t>(VsnSimRequestedInterval(2))},
        {"ReportsDelivered(2)", static_cast<std::int32_t>(VsnSimReportsDelivered(2))},
        {"PermissionRequests(2)", VsnSimPermissionRequests(2)},
        {"PermissionRequests(0)", VsnSimPermissionRequests(0)},
    };
    for (const auto& row : rows) EXPECT_EQ(row.answer, 0) << row.call;
    // No answer is checked for these three; they have to return, and to leave intact what the rest
    // of the test looks at.
    VsnSimStopStream(0);
    VsnSimStopStream(2);
    VsnSimGetCensus(nullptr);
    std::filesystem::remove(path);

    // Nothing of it reached the service: one sensor, no failure asked for, its state as it was.
    EXPECT_EQ(VsnSimAddAccelerometer(&good), 2);
    ASSERT_EQ(SetUpTheLibrary(), 1);
    // Ten of the rows tried to add a sensor. Had one got in, the number answered by the add above
    // would be higher than 2, and so would this count.
    EXPECT_TRUE(Logged("Found 2 sensors"));
    EXPECT_TRUE(Logged("Minimum sample period is 16"));
    library_->HostEnableSensor(1, 1);
    EXPECT_EQ(VsnSimIsAttached(1), 1);
    library_->HostEnableSensor(1, 0);
}

TEST_F(SimulatorApi, ADescriptionMayBeShorterOrLongerThanTheStructKnown) {
    // Shorter: only the name given; what lies beyond `size` is not read (here: nonsense) and
    // takes the defaults.
    VsnSimAccelerometer shorter = Accelerometer("Short");
    // The size ends just where vendor begins, so it covers name and nothing after it. One field
    // less, ending where name begins, is refused in the test above.
    shorter.size = offsetof(VsnSimAccelerometer, vendor);
    // An address that cannot be read: following it would crash the test rather than give a wrong
    // text.
    shorter.vendor = reinterpret_cast<const char*>(1);
    // Neither 99 is a valid value, as 6 is already refused for a state and 3 for a permission, so
    // the add would answer 0 if either field were read.
    shorter.state = 99;
    shorter.permission = 99;
    // Longer: the struct of a later version, with a field this one does not know.
    struct {
        VsnSimAccelerometer known;
        std::uint64_t later;
    } longer{Accelerometer("Long", VSN_SIM_NOT_AVAILABLE), 7};
    // The size counts the extra field too, as a caller built with the larger struct would pass it.
    longer.known.size = sizeof longer;
    // The long description is added first so that setup meets it first. It is not available, so
    // setup has to log that and move on to the short one, and one run shows how both were read.
    EXPECT_EQ(VsnSimAddAccelerometer(&longer.known), 1);
    EXPECT_EQ(VsnSimAddAccelerometer(&shorter), 2);
    ASSERT_EQ(SetUpTheLibrary(), 1);
    EXPECT_TRUE(Logged("Trying to configure sensor 'Long'"));
    EXPECT_TRUE(Logged("Sensor is not ready for use: 1"));
    EXPECT_TRUE(Logged("Trying to configure sensor 'Short'"));
    // These are the simulator's defaults; the description itself held "Vexa Labs", replaced above
    // by the bad pointer, and "VX-9".
    EXPECT_TRUE(Logged("Vendor: Vexa-Sensor-Native simulator, Model: Tumbling 1 g, 3 axes"));
    EXPECT_TRUE(Logged("Minimum sample period is 16"));
}

TEST_F(SimulatorApi, InstallTwiceIsOnceAndUninstallForgetsSensorsAndFailures) {
    // SetUp has installed the simulator already, so this is the second install in a row. It
    // answers 1 as well, but the census below still shows three class objects, not twice as many.
    EXPECT_EQ(VsnSimInstall(), 1);
    VsnSimCensus census{};
    VsnSimGetCensus(&census);
    EXPECT_EQ(census.classObjects, 3);
    EXPECT_EQ(Add(Accelerometer()), 1);
    // Asks for five failures and uses none of them, so they are all still due when the simulator
    // is uninstalled.
    EXPECT_EQ(VsnSimFailCall("ISensorManager::GetSensorsByType", kInjected, 5), 1);

    VsnSimUninstall();
    // The second call finds nothing installed and must do no harm; TearDown relies on the same
    // when a test has uninstalled by itself.
    VsnSimUninstall();
    VsnSimGetCensus(&census);
    EXPECT_EQ(census.classObjects, 0);
    EXPECT_EQ(VsnSimIsAttached(1), 0);
    EXPECT_EQ(VsnSimDeliver(1, 0, 0, 1), 0);
    EXPECT_EQ(library_->HostInit(), 0);  // nothing registered: REGDB_E_CLASSNOTREG
    EXPECT_TRUE(
        Logged("Cannot create instance of SensorManager: " + StatusText(static_cast<std::int32_t>(0x80040154))));

    ASSERT_EQ(VsnSimInstall(), 1);
    EXPECT_EQ(Add(Accelerometer()), 1);  // numbered from 1 again
    // The first library has been through a failed HostInit and keeps its state as long as it is
    // loaded, so a new copy is used to show the reinstalled simulator alone. Its setup would fail
    // if any of the five failures were left.
    const FreshLibrary second;
    ASSERT_EQ(second->HostInit(), 1);
    EXPECT_EQ(second->HostSetupAccelerometer(SampleFn), 1);  // the failure was forgotten
}

using TraceFile = TemporaryFile;

TEST_F(SimulatorApi, ABadTraceFileIsRefusedWithOneLineNamingTheFileAndTheLine) {
    const std::int32_t id = Add(Accelerometer());
    const std::filesystem::path folder = ScratchFolder() / "folder.csv";
    std::filesystem::create_directories(folder);
    const TraceFile malformed("x,y,z\n0,0,-1\n0.5;0.5;0\n");
    // The first row sets the number of columns, here four, and the third row has three.
    const TraceFile columns("0,0,0,-1\n16,0,0,-1\n0,0,-1\n");
    const TraceFile word("0,0,-1\n0,zero,-1\n");
    const TraceFile empty("");
    const TraceFile headerOnly("time_ms,x,y,z\n");
    const struct {
        std::string path;
        std::string where;    // ":LINE:"
        const char* problem;  // a part of the problem
    } rows[] = {
        {(ScratchFolder() / "no-such-trace.csv").string(), ":1:", "cannot open"},
        {folder.string(), ":1:", "cannot "},  // a folder: not readable as a file
        {malformed.path(), ":3:", "1 fields"},
        {columns.path(), ":3:", "3 fields where the rows before have 4"},
        {word.path(), ":2:", "'zero', is not a number"},
        {empty.path(), ":1:", "no rows"},
        {headerOnly.path(), ":2:", "no rows"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ::testing::internal::CaptureStderr();
        const std::int32_t started = VsnSimStreamTrace(id, row.path.c_str(), 1);
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, 0);
        // The whole start of the message is compared, for example the path followed by ":3: ", so
        // a wrong line number fails even when the problem's text is right.
        EXPECT_THAT(written, StartsWith("Vexa-Sensor-Simulator: " + row.path + row.where + " "));
        EXPECT_THAT(written, HasSubstr(row.problem));
        // One line break in all, and that one at the end, means exactly one complete line was
        // written.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_EQ(written.back(), '\n');
    }
    std::filesystem::remove(folder);
    // No stream was started: an attached sink gets nothing.
    ASSERT_EQ(SetUpTheLibrary(), 1);
    library_->HostEnableSensor(1, 1);
    // At the description's minimum interval of 16 ms this leaves room for about six reports, so a
    // stream started by mistake would show in the count.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(VsnSimReportsDelivered(id), 0u);
    library_->HostEnableSensor(1, 0);
}

TEST_F(SimulatorApi, ATraceIsReplayedRowByRowOnceOrInALoop) {
    Deadline deadline(30s, "replaying a trace");
    // Each row has a value in only one of x and y, so their sum tells the rows apart: 0.5, 0.25
    // and -0.125. All three are exact in a float and can be compared for equality.
    const TraceFile trace("x,y,z\n0.5,0,-1\n0,0.25,-1\n-0.125,0,-1\n");
    const std::int32_t id = Add(Accelerometer());
    ASSERT_EQ(SetUpTheLibrary(), 1);

    // Started before any sink is attached. The stream must hold its first row until the sensor is
    // enabled, or the three samples awaited below would not all come.
    ASSERT_EQ(VsnSimStreamTrace(id, trace.path().c_str(), 0), 1);
    EXPECT_EQ(VsnSimIsStreaming(id), 1);  // waiting for the sink
    library_->HostEnableSensor(1, 1);
    ASSERT_TRUE(WaitForSamples(3, 10s));
    // The stream ends after its last row: it says so, and no fourth report comes.
    while (VsnSimIsStreaming(id) == 1) std::this_thread::sleep_for(10ms);
    // Time for a fourth report to show itself, were the stream to send one after saying that it
    // had ended.
    std::this_thread::sleep_for(150ms);
    std::vector<float> xs;
    for (const Sample& sample : Samples()) xs.push_back(sample.x + sample.y);
    EXPECT_THAT(xs, ElementsAre(0.5f, 0.25f, -0.125f));
    EXPECT_EQ(VsnSimReportsDelivered(id), 3u);

    // The sink is still attached, so the loop may deliver as soon as it starts; the old samples
    // have to go before that.
    ClearSamples();
    ASSERT_EQ(VsnSimStreamTrace(id, trace.path().c_str(), 1), 1);
    // Seven samples are two full passes of three rows and the first row of a third, enough to see
    // the trace start over twice.
    ASSERT_TRUE(WaitForSamples(7, 10s));
    EXPECT_EQ(VsnSimIsStreaming(id), 1);  // a loop goes on until it is stopped
    VsnSimStopStream(id);
    EXPECT_EQ(VsnSimIsStreaming(id), 0);
    xs.clear();
    for (const Sample& sample : Samples()) xs.push_back(sample.x + sample.y);
    // More reports may arrive before the stream is stopped, and this cuts them off. It never pads
    // the list, because at least seven samples were waited for.
    xs.resize(7);
    EXPECT_THAT(xs, ElementsAre(0.5f, 0.25f, -0.125f, 0.5f, 0.25f, -0.125f, 0.5f));
    library_->HostEnableSensor(1, 0);
}

// What the sample function does from inside a report, on the service's thread (a VsnSimDeliver)
// or on a stream's, and what must hold once the report has returned.
TEST_F(SimulatorApi, CallsFromInsideTheSinkRunOnItsThreadWithoutWaitingForIt) {
    // Each row pairs a call made from within the sample function with a check made on the test's
    // thread afterwards. The Deliver row nests a second sample inside the first; it does not go on
    // nesting, because SampleFn has already taken the function out.
    const struct {
        const char* name;
        std::function<void(const Exports&)> inside;
        std::function<void(const Exports&)> after;
    } rows[] = {
        {"Deliver", [](const Exports&) { EXPECT_EQ(VsnSimDeliver(1, 0.75, 0, -1), 1); },
         [](const Exports&) { EXPECT_THAT(Samples().size(), ::testing::Ge(2u)); }},
        {"SetState", [](const Exports&) { EXPECT_EQ(VsnSimSetState(1, VSN_SIM_NO_DATA), 1); },
         [](const Exports&) { EXPECT_THAT(LogLines(), Contains("SensorEventHandler::OnStateChanged(<p>, 2)")); }},
        {"StopStream", [](const Exports&) { VsnSimStopStream(1); },
         [](const Exports&) { EXPECT_EQ(VsnSimIsStreaming(1), 0); }},
        {"Leave", [](const Exports&) { EXPECT_EQ(VsnSimLeave(1), 1); },
         [](const Exports&) {
             EXPECT_THAT(LogLines(), Contains("Sensor 1 has disappeared"));
             EXPECT_EQ(VsnSimIsStreaming(1), 0);
         }},
        {"HostEnableSensor(1, 0)", [](const Exports& library) { library.HostEnableSensor(1, 0); },
         [](const Exports&) { EXPECT_EQ(VsnSimIsAttached(1), 0); }},
        {"Uninstall", [](const Exports&) { VsnSimUninstall(); },
         [](const Exports&) {
             VsnSimCensus census{};
             VsnSimGetCensus(&census);
             EXPECT_EQ(census.classObjects, 0);
             EXPECT_EQ(VsnSimIsAttached(1), 0);
         }},
    };
    // Every row runs twice, once inside a report made by VsnSimDeliver and once inside a report of
    // a gravity stream.
    for (const bool streaming : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (streaming ? " on a stream" : " on the service thread"));
            // A call that waited for the thread it runs on would never return; the limit is there
            // for such a hang and carries the name of the call.
            Deadline deadline(20s, std::string("calling ") + row.name + " from inside the sink");
            // Undoes the fixture's install, or whatever the previous row left, so that the sensor
            // added below is number 1 again.
            VsnSimUninstall();
            ClearLog();
            ClearSamples();
            ASSERT_EQ(VsnSimInstall(), 1);
            ASSERT_EQ(Add(Accelerometer()), 1);
            // Each round needs its own copy, since a library that is already set up keeps that
            // state for as long as it is loaded.
            const FreshLibrary library;
            ASSERT_EQ(library.error(), "");
            ASSERT_EQ(library->HostInit(), 1);
            ASSERT_EQ(library->HostSetupAccelerometer(SampleFn), 1);
            library->HostEnableSensor(1, 1);
            const Exports& exports = library.exports();
            // Set once the inner call has returned, not when it starts. It is atomic because the
            // function runs on another thread in the stream rounds.
            std::atomic<bool> ran{false};
            RunInsideNextSample([&] {
                row.inside(exports);
                ran = true;
            });
            if (streaming) {
                ASSERT_EQ(VsnSimStreamGravity(1), 1);
                // The sample is stored before the function runs, so this wait can end too early;
                // the loop after it waits until the inner call has returned.
                ASSERT_TRUE(WaitForSamples(1, 10s));
                while (!ran) std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(50ms);  // the report returns, and the stream goes on or not
            } else {
                // VsnSimDeliver comes back only after the sample function has, so ran can be
                // checked at once, without a wait.
                EXPECT_EQ(VsnSimDeliver(1, 0.5, 0, -1), 1);
                EXPECT_TRUE(ran);
            }
            row.after(exports);
            // Reached for every row, including those where the sensor has left or the simulator is
            // uninstalled, so both calls must accept a sensor that is gone.
            VsnSimStopStream(1);
            library->HostEnableSensor(1, 0);
        }
    }
}

}  // namespace
}  // namespace vsn::testing
