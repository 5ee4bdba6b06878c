// The library as a host sees it: loaded by file name, reached only through its exports, with
// the fake sensor service standing in for the platform's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_sensor_service.h"
#include "support/journal.h"
#include "support/loaded_library.h"
#include "support/record_bytes.h"
#include "vexa_sensor_native.h"

extern "C" int vsn_header_c_record_size(void);

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::LoadedLibrary;
using testing::Record;
using testing::RecordBytes;

#define VSN_EXPORTS(X)                  \
    X(HostEnableSensor)                 \
    X(HostInit)                         \
    X(HostSetOrientation)               \
    X(HostSetSensorPeriod)              \
    X(HostSetupAccelerometer)           \
    X(LoggerSetCallback)                \
    X(SensorMsgHandleMessage)           \
    X(SensorMsgInit)                    \
    X(SensorMsgSendAccelerometerEvent)  \
    X(SensorMsgSendReattach)            \
    X(SensorMsgSendStopReceiver)

struct Exports {
#define VSN_MEMBER(name) decltype(&::name) name = nullptr;
    VSN_EXPORTS(VSN_MEMBER)
#undef VSN_MEMBER
};

Exports Resolve(const LoadedLibrary& library) {
    Exports exports;
#define VSN_RESOLVE(name) exports.name = library.Get<decltype(&::name)>(#name);
    VSN_EXPORTS(VSN_RESOLVE)
#undef VSN_RESOLVE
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
    const char* const names[] = {
#define VSN_NAME(name) #name,
        VSN_EXPORTS(VSN_NAME)
#undef VSN_NAME
    };
    for (const char* name : names) EXPECT_NE(Library().Symbol(name), nullptr) << name;
#ifdef _WIN32
    // By ordinal too, in alphabetical order of the names from 1.
    unsigned ordinal = 1;
    for (const char* name : names) {
        EXPECT_EQ(Library().Ordinal(ordinal), Library().Symbol(name)) << name << " at " << ordinal;
        ++ordinal;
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
    EXPECT_THAT(g_host.events, ElementsAre("log SensorMsgSendStopReceiver No send function", "enable 7 1",
                                           "enable 1 0", "period 1 16", "log SensorMsgHandleMessage Invalid msg type 1",
                                           "log SensorMsgHandleMessage No message"));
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

TEST(PublicHeader, CompilesAsC) { EXPECT_EQ(vsn_header_c_record_size(), 40); }

}  // namespace
}  // namespace vsn
