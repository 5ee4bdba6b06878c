// The library as a host sees it: loaded by file name, reached only through its exports, with
// the fake sensor service standing in for the platform's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_sensor_service.h"
#include "support/deadline.h"
#include "support/journal.h"
#include "support/loaded_library.h"
#include "support/record_bytes.h"
#include "support/rendezvous.h"
#include "support/temporary_file.h"
#include "vexa_sensor_native.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

extern "C" int vsn_header_c_record_size(void);

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::LoadedLibrary;
using testing::Record;
using testing::RecordBytes;

// Every export of the list (exports.inc), resolved by name.
struct Exports {
#define VSN_EXPORT(name, ordinal) decltype(&::name) name = nullptr;
#include "exports.inc"
};

Exports Resolve(const LoadedLibrary& library) {
    Exports exports;
#define VSN_EXPORT(name, ordinal) exports.name = library.Get<decltype(&::name)>(#name);
#include "exports.inc"
    return exports;
}

// Loaded once and never unloaded, as a host keeps it: the library leaves its registered
// records and their references in place at unload.
const LoadedLibrary& Library() {
    static const LoadedLibrary* library = new LoadedLibrary(VSN_LIBRARY_FILE);
    return *library;
}
const Exports& TheExports() {
    static const Exports* exports = new Exports(Resolve(Library()));
    return *exports;
}

// What the host's functions received, in order.
struct HostSide {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<RecordBytes> records;

    void Event(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    void Clear() {
        std::lock_guard lock(mutex);
        events.clear();
        records.clear();
    }
};
HostSide g_host;

void OnLog(const char* line) { g_host.Event(std::string("log ") + line); }
void OnSend(const SensorMsg* msg) {
    std::lock_guard lock(g_host.mutex);
    g_host.records.push_back(testing::Bytes(msg));
}
void OnEnable(int32_t handle, int32_t enable) {
    g_host.Event("enable " + std::to_string(handle) + " " + std::to_string(enable));
}
void OnPeriod(int32_t handle, uint32_t period) {
    g_host.Event("period " + std::to_string(handle) + " " + std::to_string(period));
}
// The host's sample function hands each sample straight on as a record.
void OnSample(float x, float y, float z) { TheExports().SensorMsgSendAccelerometerEvent(x, y, z, OnSend); }

class LibraryFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Library().loaded()) << Library().error();
        g_host.Clear();
    }
    void TearDown() override { TheExports().LoggerSetCallback(nullptr); }
};

TEST_F(LibraryFlow, EveryExportResolvesByName) {
    struct Listed {
        const char* name;
        unsigned ordinal;
    };
    const Listed listed[] = {
#define VSN_EXPORT(name, ordinal) {#name, ordinal},
#include "exports.inc"
    };
    for (const Listed& row : listed) EXPECT_NE(Library().Symbol(row.name), nullptr) << row.name;
#ifdef _WIN32
    // By ordinal too: the list's, in alphabetical order of the names from 1.
    for (const Listed& row : listed) {
        EXPECT_EQ(Library().Ordinal(row.ordinal), Library().Symbol(row.name)) << row.name << " at " << row.ordinal;
    }
#endif
}

TEST_F(LibraryFlow, SamplesBecomeRecordsAndReceiverRecordsReachTheCallbacks) {
    const Exports& exports = TheExports();
    exports.LoggerSetCallback(OnLog);
    exports.SensorMsgInit(OnEnable, OnPeriod);

    exports.SensorMsgSendAccelerometerEvent(1.0f, -0.5f, 0.0f, OnSend);
    exports.SensorMsgSendAccelerometerEvent(0.000001f, 8.388609f, -0.0f, OnSend);
    exports.SensorMsgSendReattach(-1, OnSend);
    exports.SensorMsgSendStopReceiver(OnSend);
    exports.SensorMsgSendStopReceiver(nullptr);

    const SensorMsg incoming[] = {
        {7, EnableSensor, {5, 5, 5}, 5},
        {1, DisableSensor, {}, 0},
        {1, SetSensorPeriod, {0x100000010, 0, 0}, 0},
        {1, AccelerometerEvent, {}, 0},
    };
    for (const SensorMsg& msg : incoming) exports.SensorMsgHandleMessage(&msg);
    exports.SensorMsgHandleMessage(nullptr);
    exports.LoggerSetCallback(nullptr);
    exports.SensorMsgHandleMessage(&incoming[3]);

    EXPECT_THAT(g_host.records, ElementsAre(Record(1, 1, -1000000, 500000, 0), Record(1, 1, -1, -8388609, 0),
                                            Record(-1, 2), Record(0, 200)));
    EXPECT_THAT(g_host.events,
                ElementsAre("log SensorMsgSendStopReceiver No send function", "enable 7 1", "enable 1 0", "period 1 16",
                            "log SensorMsgHandleMessage Invalid msg type 1", "log SensorMsgHandleMessage No message"));
}

// A host's whole flow: the receiver's requests reach the sensor, the platform's reports reach
// the receiver as records.
TEST_F(LibraryFlow, AHostsWholeFlowThroughTheExports) {
    const Exports& exports = TheExports();
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        testing::FakeSensorService service;
        testing::FakeSensor& sensor = service.AddSensor();
        testing::FakeDataReport& report = service.MakeReport(0.5, -0.25, 1.0, false);
        auto deliverFromPlatformThread = [&] { std::thread([&] { sensor.DeliverData(&report); }).join(); };

        exports.LoggerSetCallback(OnLog);
        exports.SensorMsgInit(exports.HostEnableSensor, exports.HostSetSensorPeriod);
        ASSERT_EQ(exports.HostInit(), 1);
        ASSERT_EQ(exports.HostSetupAccelerometer(OnSample), 1);

        deliverFromPlatformThread();  // not attached yet: nothing arrives
        const SensorMsg enable = {1, EnableSensor, {}, 0};
        exports.SensorMsgHandleMessage(&enable);
        const SensorMsg period = {1, SetSensorPeriod, {20, 0, 0}, 0};
        exports.SensorMsgHandleMessage(&period);
        EXPECT_EQ(sensor.reportInterval(), 20u);

        deliverFromPlatformThread();
        exports.HostSetOrientation(2);
        deliverFromPlatformThread();
        exports.HostSetOrientation(3);
        deliverFromPlatformThread();

        const SensorMsg disable = {1, DisableSensor, {}, 0};
        exports.SensorMsgHandleMessage(&disable);
        EXPECT_EQ(sensor.sink(), nullptr);
        deliverFromPlatformThread();  // detached: nothing arrives
        exports.SensorMsgSendReattach(1, OnSend);
        exports.SensorMsgSendStopReceiver(OnSend);
        exports.LoggerSetCallback(nullptr);
    }
    if (SUCCEEDED(joined)) CoUninitialize();

    EXPECT_THAT(g_host.records,
                ElementsAre(Record(1, 1, -500000, 250000, -1000000), Record(1, 1, 500000, -250000, -1000000),
                            Record(1, 1, -500000, 250000, -1000000), Record(1, 2), Record(0, 200)));
    std::vector<std::string> lines;
    for (const std::string& event : g_host.events) lines.push_back(event);
    EXPECT_THAT(testing::MaskPointers(lines),
                ElementsAre("log HostInit()", "log HostSetupSensor(1, <p>)", "log Found 1 sensors",
                            "log Trying to configure sensor 'Fake Accelerometer'", "log Vendor: Vexa Labs, Model: VX-3",
                            "log Minimum sample period is 16", "log HostEnableSensor(1, 1)",
                            "log Enabling sensor 1, handler <p>", "log HostSetSensorPeriod(1, 20)",
                            "log HostEnableSensor(1, 0)", "log Disabling sensor 1"));
}

// A second instance of the library, from a copy of its file: the suite's own instance stays
// loaded and keeps its state, and a library loaded twice under one name is loaded once.
class LibraryCopy {
public:
    LibraryCopy() {
        namespace fs = std::filesystem;
#ifdef _WIN32
        // Found where the suite's instance was loaded from.
        char file[MAX_PATH] = "";
        const HMODULE loaded = Library().loaded() ? GetModuleHandleA(VSN_LIBRARY_FILE) : nullptr;
        const DWORD length = loaded != nullptr ? GetModuleFileNameA(loaded, file, sizeof file) : 0;
        const fs::path original = length > 0 && length < sizeof file ? fs::path(file) : fs::path(VSN_LIBRARY_FILE);
#else
        const fs::path original = VSN_LIBRARY_FILE;
#endif
        std::error_code failed;
        directory_ = fs::temp_directory_path(failed) / ("vsn-unload-" + std::to_string(vsn::testing::ProcessNumber()));
        fs::create_directories(directory_, failed);
        file_ = directory_ / ("unloaded-" + original.filename().string());
        fs::copy_file(original, file_, fs::copy_options::overwrite_existing, failed);
        if (failed) error_ = "cannot copy " + original.string() + " to " + file_.string() + ": " + failed.message();
    }
    ~LibraryCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string file() const { return file_.string(); }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path directory_;
    std::filesystem::path file_;
    std::string error_;
};

// Whether `file` is still mapped into the process.
bool StillLoaded(const std::string& file) {
#ifdef _WIN32
    return GetModuleHandleA(file.c_str()) != nullptr;
#else
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
#endif
}

std::atomic<int> g_unloadedSamples{0};
testing::Rendezvous* g_sampleHold = nullptr;
// Counts the sample, and holds the notification inside it while the test has a hold set.
void CountSample(float, float, float) {
    ++g_unloadedSamples;
    if (g_sampleHold != nullptr) g_sampleHold->Arrive();
}

// The sinks of unloaded libraries' records, each pointing back to its record: what a library
// keeps alive by design stays reachable from here, for the life of the process. A leak check at
// exit could not tell it from a leak, since it cannot name allocation sites in a library that
// has gone, and so no suppression of the library's matches it.
std::vector<ISensorEvents*>& UnloadedSinks() {
    static auto* const sinks = new std::vector<ISensorEvents*>();
    return *sinks;
}

ULONG ServerCount() {
    const ULONG count = CoAddRefServerProcess();
    CoReleaseServerProcess();
    return count - 1;
}

// A disable that waits for a notification on a platform thread, and then the library unloaded:
// nothing of it runs afterwards. The records it set up stay where they were, by design: the
// sensor's reference, the manager's in the slot, and the sink's server reference are never
// given back.
TEST(LibraryUnload, UnloadsAfterADisableThatWaitedForANotification) {
    using namespace std::chrono_literals;
    testing::Deadline deadline(testing::kScenarioTimeLimit, "loading a copy of the library");
    const LibraryCopy copy;
    ASSERT_EQ(copy.error(), "");
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const ULONG serverBefore = ServerCount();
    g_unloadedSamples = 0;
    {
        testing::FakeSensorService service;
        testing::FakeSensor& sensor = service.AddSensor();
        testing::FakeDataReport& report = service.MakeReport(0.5, -0.25, 1.0, false);
        // The notification is held inside the sample function, the one part of it that a
        // disable waits for.
        testing::Rendezvous inside;
        std::atomic<bool> returned{false};
        int samplesAtReturn = -1;
        {
            const LoadedLibrary library(copy.file().c_str());
            ASSERT_TRUE(library.loaded()) << library.error();
            const Exports exports = Resolve(library);
            ASSERT_NE(exports.HostInit, TheExports().HostInit) << "the copy is the suite's instance";
            ASSERT_EQ(exports.HostInit(), 1);
            ASSERT_EQ(exports.HostSetupAccelerometer(CountSample), 1);
            exports.HostEnableSensor(1, 1);
            ASSERT_NE(sensor.sink(), nullptr);
            UnloadedSinks().push_back(sensor.sink());

            deadline.Doing("delivering a report that stops inside the sample function");
            g_sampleHold = &inside;
            std::thread platform([&] { sensor.DeliverData(&report); });
            const bool arrived = inside.WaitForArrival(testing::kArrivalLimit);
            deadline.Doing("disabling while the notification is inside");
            std::thread disabler([&] {
                exports.HostEnableSensor(1, 0);
                samplesAtReturn = g_unloadedSamples.load();
                returned = true;
            });
            std::this_thread::sleep_for(100ms);
            EXPECT_TRUE(arrived) << "the notification never called the sample function";
            EXPECT_FALSE(returned) << "the disable returned while the sample function was still running";
            deadline.Doing("releasing the notification; the disable must return");
            inside.Release();
            disabler.join();
            platform.join();
            g_sampleHold = nullptr;
            EXPECT_TRUE(returned);
            EXPECT_EQ(samplesAtReturn, 1);
            EXPECT_EQ(g_unloadedSamples.load(), samplesAtReturn);
            EXPECT_EQ(sensor.sink(), nullptr);
            deadline.Doing("unloading the library");
        }
        deadline.Doing("checking the process after the unload");
        EXPECT_FALSE(StillLoaded(copy.file()));
        EXPECT_FALSE(sensor.DeliverData(&service.MakeReport(0.5, -0.25, 1.0, false)));
        EXPECT_EQ(g_unloadedSamples.load(), samplesAtReturn);
        EXPECT_TRUE(service.OverReleased().empty());
        for (const auto& [name, count] : service.Counts()) {
            const long kept = name == "manager" || name == "sensor1" ? 1 : 0;
            EXPECT_EQ(count, kept) << name;
        }
        EXPECT_EQ(ServerCount(), serverBefore + 1) << "the unloaded library's sink";
    }
    if (SUCCEEDED(joined)) CoUninitialize();
}

TEST(PublicHeader, CompilesAsC) { EXPECT_EQ(vsn_header_c_record_size(), 40); }

// The version macros, written by the build, spell the project's version, part by part too.
TEST(PublicHeader, VersionIsTheProjects) {
    EXPECT_STREQ(VSN_VERSION_STRING, VSN_PROJECT_VERSION);
    EXPECT_EQ(std::to_string(VSN_VERSION_MAJOR) + "." + std::to_string(VSN_VERSION_MINOR) + "." +
                  std::to_string(VSN_VERSION_PATCH),
              VSN_PROJECT_VERSION);
}

}  // namespace
}  // namespace vsn
