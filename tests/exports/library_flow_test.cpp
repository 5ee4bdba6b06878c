// The library as a host sees it: loaded by file name, reached only through its exports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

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

struct Exports {
    explicit Exports(const LoadedLibrary& library)
        : LoggerSetCallback(library.Get<decltype(&::LoggerSetCallback)>("LoggerSetCallback")),
          SensorMsgInit(library.Get<decltype(&::SensorMsgInit)>("SensorMsgInit")),
          SensorMsgHandleMessage(library.Get<decltype(&::SensorMsgHandleMessage)>("SensorMsgHandleMessage")),
          SensorMsgSendAccelerometerEvent(
              library.Get<decltype(&::SensorMsgSendAccelerometerEvent)>("SensorMsgSendAccelerometerEvent")),
          SensorMsgSendReattach(library.Get<decltype(&::SensorMsgSendReattach)>("SensorMsgSendReattach")),
          SensorMsgSendStopReceiver(library.Get<decltype(&::SensorMsgSendStopReceiver)>("SensorMsgSendStopReceiver")) {}

    decltype(&::LoggerSetCallback) LoggerSetCallback;
    decltype(&::SensorMsgInit) SensorMsgInit;
    decltype(&::SensorMsgHandleMessage) SensorMsgHandleMessage;
    decltype(&::SensorMsgSendAccelerometerEvent) SensorMsgSendAccelerometerEvent;
    decltype(&::SensorMsgSendReattach) SensorMsgSendReattach;
    decltype(&::SensorMsgSendStopReceiver) SensorMsgSendStopReceiver;
};

// What the host's functions received, in order.
struct HostSide {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<RecordBytes> records;

    void Event(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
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

class LibraryFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.loaded()) << library.error();
        g_host.events.clear();
        g_host.records.clear();
    }

    LoadedLibrary library{VSN_LIBRARY_FILE};
};

TEST_F(LibraryFlow, EveryExportResolvesByName) {
    const Exports exports(library);
    EXPECT_NE(exports.LoggerSetCallback, nullptr);
    EXPECT_NE(exports.SensorMsgInit, nullptr);
    EXPECT_NE(exports.SensorMsgHandleMessage, nullptr);
    EXPECT_NE(exports.SensorMsgSendAccelerometerEvent, nullptr);
    EXPECT_NE(exports.SensorMsgSendReattach, nullptr);
    EXPECT_NE(exports.SensorMsgSendStopReceiver, nullptr);
}

#ifdef _WIN32
TEST_F(LibraryFlow, OrdinalsFollowTheAlphabeticalOrderOfTheNames) {
    const char* const names[] = {"LoggerSetCallback", "SensorMsgHandleMessage", "SensorMsgInit",
                                 "SensorMsgSendAccelerometerEvent", "SensorMsgSendReattach",
                                 "SensorMsgSendStopReceiver"};
    unsigned ordinal = 6;
    for (const char* name : names) {
        EXPECT_NE(library.Symbol(name), nullptr) << name;
        EXPECT_EQ(library.Ordinal(ordinal), library.Symbol(name)) << name << " at " << ordinal;
        ++ordinal;
    }
}
#endif

TEST_F(LibraryFlow, SamplesBecomeRecordsAndReceiverRecordsReachTheCallbacks) {
    const Exports exports(library);
    exports.LoggerSetCallback(OnLog);
    exports.SensorMsgInit(OnEnable, OnPeriod);

    exports.SensorMsgSendAccelerometerEvent(1.0f, -0.5f, 0.0f, OnSend);
    exports.SensorMsgSendAccelerometerEvent(0.000001f, 8.388609f, -0.0f, OnSend);
    exports.SensorMsgSendReattach(-1, OnSend);
    exports.SensorMsgSendStopReceiver(OnSend);
    exports.SensorMsgSendStopReceiver(nullptr);

    SensorMsg incoming{};
    incoming = SensorMsg{7, EnableSensor, {5, 5, 5}, 5};
    exports.SensorMsgHandleMessage(&incoming);
    incoming = SensorMsg{1, DisableSensor, {}, 0};
    exports.SensorMsgHandleMessage(&incoming);
    incoming = SensorMsg{1, SetSensorPeriod, {0x100000010, 0, 0}, 0};
    exports.SensorMsgHandleMessage(&incoming);
    incoming = SensorMsg{1, AccelerometerEvent, {}, 0};
    exports.SensorMsgHandleMessage(&incoming);
    exports.SensorMsgHandleMessage(nullptr);
    exports.LoggerSetCallback(nullptr);
    exports.SensorMsgHandleMessage(&incoming);

    EXPECT_THAT(g_host.records,
                ElementsAre(Record(1, 1, -1000000, 500000, 0), Record(1, 1, -1, -8388609, 0), Record(-1, 2),
                            Record(0, 200)));
    EXPECT_THAT(g_host.events, ElementsAre("log SensorMsgSendStopReceiver No send function", "enable 7 1",
                                           "enable 1 0", "period 1 16", "log SensorMsgHandleMessage Invalid msg type 1",
                                           "log SensorMsgHandleMessage No message"));
}

TEST(PublicHeader, CompilesAsC) { EXPECT_EQ(vsn_header_c_record_size(), 40); }

}  // namespace
}  // namespace vsn
