// The hot paths allocate nothing: a delivered sample, each Send, a dispatch and a LogLine
// without a status text (HResultText allocates through the system by design, on failure paths
// only, and is left out).
//
// What "makes zero allocations" means here: while the operation runs, the process's allocation
// count (allocation_counter.h says what each build counts) does not move at all. The count is
// not limited to the library's own code: it includes the platform's functions that the library
// calls (PropVariantClear, which frees nothing for the values read here) and, on the sample
// path, the fake sensor service's report and sensor, which allocate nothing themselves when
// unjournaled (the report's one-character key name fits std::string's own buffer). So the
// library's own count is zero a fortiori. Each operation is counted from its first run in the
// test, without a warm-up, and then over many more runs. Set-up (creating the sensor, the
// report, the records) happens before counting starts; the host's functions used here (sample,
// send, enable, period and log callbacks) only copy what they receive into static storage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc/allocation_counter.h"
#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "msg/msg_dispatch.h"
#include "msg/sensor_msg.h"
#include "vexa_sensor_native.h"

namespace vsn {
namespace {

using testing::AllocationCount;
using testing::CountedAllocations;
using testing::CountsCAllocations;
using testing::FakeDataReport;
using testing::HostTest;

constexpr int kRuns = 1000;
constexpr WCHAR kName[] = VSN_WIDE("Vexa Accelerometer 3");

// ---- the host's functions: they only copy into static storage ----

struct Sample {
    float x, y, z;
};
Sample g_lastSample;
int g_samples = 0;
void KeepSample(float x, float y, float z) {
    g_lastSample = {x, y, z};
    ++g_samples;
}

SensorMsg g_lastRecord;
int g_records = 0;
void KeepRecord(const SensorMsg* msg) {
    std::memcpy(&g_lastRecord, msg, sizeof g_lastRecord);
    ++g_records;
}

std::int32_t g_lastHandle = 0;
std::uint32_t g_lastArgument = 0;
int g_callbacks = 0;
void KeepEnable(std::int32_t handle, std::int32_t enable) {
    g_lastHandle = handle;
    g_lastArgument = static_cast<std::uint32_t>(enable);
    ++g_callbacks;
}
void KeepPeriod(std::int32_t handle, std::uint32_t period) {
    g_lastHandle = handle;
    g_lastArgument = period;
    ++g_callbacks;
}

char g_lastLine[kLineBufferSize];
int g_lines = 0;
void KeepLine(const char* line) {
    std::strncpy(g_lastLine, line, sizeof g_lastLine - 1);
    ++g_lines;
}

void ResetKept() {
    g_samples = g_records = g_callbacks = g_lines = 0;
    g_lastLine[0] = '\0';
}

// Allocations made by the first run of `operation` and by kRuns more.
template <typename Operation>
std::uint64_t AllocationsOf(Operation operation) {
    const std::uint64_t before = AllocationCount();
    for (int i = 0; i <= kRuns; ++i) operation();
    return AllocationCount() - before;
}

class HotPathAllocationTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetKept();
        HostSetOrientation(0);
    }
    void TearDown() override {
        InstallMessageCallbacks(nullptr, nullptr);
        HostSetOrientation(0);
        HostTest::TearDown();
    }
};

// The counter is not blind: what it is meant to see, it sees.
TEST_F(HotPathAllocationTest, TheCounterSeesAllocations) {
    SCOPED_TRACE(CountedAllocations());
    int* volatile held = nullptr;
    std::uint64_t before = AllocationCount();
    held = new int(7);
    EXPECT_EQ(AllocationCount() - before, 1u) << "operator new";
    delete held;

    before = AllocationCount();
    const std::string text(200, 'x');
    EXPECT_GE(AllocationCount() - before, 1u) << "a string too long for its own buffer";
}

#ifndef _WIN32
// The native builds count the C allocator too, the platform stand-in's included.
TEST_F(HotPathAllocationTest, TheCounterSeesTheCAllocator) {
    SCOPED_TRACE(CountedAllocations());
    ASSERT_TRUE(CountsCAllocations());
    void* volatile block = nullptr;
    std::uint64_t before = AllocationCount();
    block = std::malloc(16);
    EXPECT_EQ(AllocationCount() - before, 1u) << "std::malloc";
    std::free(block);

    before = AllocationCount();
    block = CoTaskMemAlloc(16);
    EXPECT_EQ(AllocationCount() - before, 1u) << "the platform stand-in's CoTaskMemAlloc";
    CoTaskMemFree(block);
}
#endif

// From the sensor's data notification through the library's sink to the sample function.
TEST_F(HotPathAllocationTest, ADeliveredSampleAllocatesNothing) {
    service().AddSensor();
    ASSERT_EQ(HostInit(), 1);
    ASSERT_EQ(HostSetupAccelerometer(KeepSample), 1);
    HostEnableSensor(1, 1);
    FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, /*journaled=*/false);
    auto& sensor = service().sensor(0);
    ASSERT_NE(sensor.sink(), nullptr);

    EXPECT_EQ(AllocationsOf([&] { sensor.DeliverData(&report); }), 0u) << CountedAllocations();
    EXPECT_EQ(g_samples, kRuns + 1);
    EXPECT_EQ(g_lastSample.x, 0.5f);
    EXPECT_EQ(g_lastSample.y, -0.25f);
    EXPECT_EQ(g_lastSample.z, 1.0f);

    // Turned axes take the other branch of the same path.
    HostSetOrientation(1);
    EXPECT_EQ(AllocationsOf([&] { sensor.DeliverData(&report); }), 0u) << CountedAllocations();
    EXPECT_EQ(g_lastSample.x, -0.5f);
    EXPECT_EQ(g_samples, 2 * (kRuns + 1));
}

// Each Send export's operation, with a send function and without one (which logs a line).
TEST_F(HotPathAllocationTest, EachSendAllocatesNothing) {
    SetLogCallback(KeepLine);
    const struct {
        const char* name;
        void (*send)(SensorMsgSendFn);
        std::int32_t type;
    } cases[] = {
        {"SensorMsgSendAccelerometerEvent", [](SensorMsgSendFn fn) { SendAccelerometerEvent(1.0f, -0.5f, 0.0f, fn); },
         AccelerometerEvent},
        {"SensorMsgSendReattach", [](SensorMsgSendFn fn) { SendReattach(1, fn); }, Reattach},
        {"SensorMsgSendStopReceiver", [](SensorMsgSendFn fn) { SendStopReceiver(fn); }, StopReceiver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKept();
        EXPECT_EQ(AllocationsOf([&] { c.send(KeepRecord); }), 0u) << CountedAllocations();
        EXPECT_EQ(g_records, kRuns + 1);
        EXPECT_EQ(g_lastRecord.type, c.type);

        EXPECT_EQ(AllocationsOf([&] { c.send(nullptr); }), 0u) << CountedAllocations();
        EXPECT_EQ(g_lines, kRuns + 1);
        EXPECT_EQ(std::string(g_lastLine), std::string(c.name) + " No send function");
    }
}

SensorMsg Record(std::int32_t handle, std::int32_t type, std::int64_t value = 0) {
    SensorMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.handle = handle;
    msg.type = type;
    msg.values[0] = value;
    return msg;
}

// A dispatch of each valid record, and of the records that are logged instead.
TEST_F(HotPathAllocationTest, ADispatchAllocatesNothing) {
    SetLogCallback(KeepLine);
    const SensorMsg enable = Record(1, EnableSensor);
    const SensorMsg disable = Record(1, DisableSensor);
    const SensorMsg period = Record(1, SetSensorPeriod, 16);
    const SensorMsg invalid = Record(1, AccelerometerEvent);

    InstallMessageCallbacks(KeepEnable, KeepPeriod);
    for (const SensorMsg* msg : {&enable, &disable, &period}) {
        SCOPED_TRACE(msg->type);
        ResetKept();
        EXPECT_EQ(AllocationsOf([&] { HandleReceiverRecord(msg); }), 0u) << CountedAllocations();
        EXPECT_EQ(g_callbacks, kRuns + 1);
        EXPECT_EQ(g_lastHandle, 1);
    }
    EXPECT_EQ(g_lastArgument, 16u);

    ResetKept();
    EXPECT_EQ(AllocationsOf([&] { HandleReceiverRecord(&invalid); }), 0u) << CountedAllocations();
    EXPECT_STREQ(g_lastLine, "SensorMsgHandleMessage Invalid msg type 1");
    EXPECT_EQ(AllocationsOf([&] { HandleReceiverRecord(nullptr); }), 0u) << CountedAllocations();
    EXPECT_STREQ(g_lastLine, "SensorMsgHandleMessage No message");

    InstallMessageCallbacks(nullptr, nullptr);
    EXPECT_EQ(AllocationsOf([&] { HandleReceiverRecord(&period); }), 0u) << CountedAllocations();
    EXPECT_STREQ(g_lastLine, "SensorMsgHandleMessage No callback for msg type 131");
    EXPECT_EQ(g_callbacks, 0);
}

// LogLine with every conversion, with lines cut at 1023 characters, and with no callback.
TEST_F(HotPathAllocationTest, ALogLineWithoutAStatusTextAllocatesNothing) {
    const std::string longNarrow(3000, 'n');
    const std::basic_string<WCHAR> longWide(3000, u'w');
    const char* narrow = longNarrow.c_str();
    const WCHAR* wide = longWide.c_str();
    const void* pointer = &longNarrow;

    SetLogCallback(KeepLine);
    // Each case says the line it writes, or (for a pointer and for lines cut at 1023
    // characters) only its length.
    const struct {
        const char* what;
        void (*write)(const char*, const WCHAR*, const void*);
        const char* line;
        std::size_t length;
    } cases[] = {
        {"%s and %d", [](const char*, const WCHAR*, const void*) { LogLine("%s(%d, %d)", "OnStateChanged", 7, -4); },
         "OnStateChanged(7, -4)", 0},
        {"%S", [](const char*, const WCHAR*, const void*) { LogLine("Trying to configure sensor '%S'", kName); },
         "Trying to configure sensor 'Vexa Accelerometer 3'", 0},
        {"%0lX", [](const char*, const WCHAR*, const void*) { LogLine("Unknown error 0x%0lX", 0x8004FFFFu); },
         "Unknown error 0x8004FFFF", 0},
        {"%p", [](const char*, const WCHAR*, const void* p) { LogLine("handler %p", p); }, nullptr, 8 + 16},
        {"a long %s", [](const char* s, const WCHAR*, const void*) { LogLine("[%s]", s); }, nullptr, 1023},
        {"a long %S", [](const char*, const WCHAR* w, const void*) { LogLine("[%S]", w); }, nullptr, 1023},
        {"null strings",
         [](const char*, const WCHAR*, const void*) {
             LogLine("%s %S", static_cast<const char*>(nullptr), static_cast<const WCHAR*>(nullptr));
         },
         "(null) (null)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetKept();
        EXPECT_EQ(AllocationsOf([&] { c.write(narrow, wide, pointer); }), 0u) << CountedAllocations();
        EXPECT_EQ(g_lines, kRuns + 1);
        if (c.line != nullptr) EXPECT_STREQ(g_lastLine, c.line);
        else EXPECT_EQ(std::strlen(g_lastLine), c.length) << g_lastLine;
    }

    SetLogCallback(nullptr);
    ResetKept();
    EXPECT_EQ(AllocationsOf([] { LogLine("%s(%d, %d)", "OnStateChanged", 7, -4); }), 0u) << CountedAllocations();
    EXPECT_EQ(g_lines, 0);
}

}  // namespace
}  // namespace vsn
