// SensorEventHandler: its COM identity and counting, its notifications, and the sample path
// from a data report to the record's sample function.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "com/identifiers.h"
#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/host_state_testing.h"
#include "host/sensor_event_handler.h"
#include "log/log_line.h"
#include "support/journal.h"
#include "support/table_rows.h"

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::FakeDataReport;
using testing::HostTest;
using ::testing::IsEmpty;
using testing::TheJournal;

// Runs a SensorEventHandler against a record owned by the test and a fake sensor service, then
// compares what comes out: samples, log lines and recorded calls. The sample tests call MakeSink,
// which ties handler and record together, and hand OnDataUpdated a fake report; the handler reads
// the axes, applies the orientation and calls the record's sample function. CaptureSample stores
// the result in g_samples, which is global and so emptied before a test starts. The threaded test
// swaps in atomic counters, since a vector cannot take appends from several threads at once.
struct Sample {
    float x, y, z;
};
std::vector<Sample> g_samples;
void CaptureSample(float x, float y, float z) { g_samples.push_back({x, y, z}); }

// Another kind of sensor, which the sink does not decode.
constexpr SensorKind kAnotherKind{2, VSN_SENSOR_CATEGORY_MOTION};

// A sink for a record of the given kind, held by the test through the record's `sink`.
class EventSinkTest : public HostTest {
protected:
    // The orientation is process-wide like g_samples. Left at 1 by an earlier test, it would turn
    // the 0.1f expected by the rounding test into -0.1f.
    void SetUp() override {
        HostTest::SetUp();
        g_samples.clear();
        HostSetOrientation(0);
    }

    // The record keeps the address of `kind`, so `kind` must outlive it. The handler starts with
    // count 0: the local ComPtr holds it until QueryInterface gives record.sink a reference of its
    // own, which then keeps it alive after this method returns.
    void MakeSink(const SensorKind& kind) {
        record.kind = &kind;
        record.handle = kind.handle;
        record.sampleFn = CaptureSample;
        SensorEventHandler* created = nullptr;
        ASSERT_EQ(SensorEventHandler::Create(&created), S_OK);
        ComPtr<SensorEventHandler> handler(created);
        handler->SetRecord(&record);
        ASSERT_EQ(handler->QueryInterface(IID_PPV_ARGS(record.sink.Put())), S_OK);
        OpenDeliveryForTesting(record);  // as an enable leaves it
    }

    // Dereferences record.sink, so MakeSink must have run to its end first.
    ISensorEvents& sink() { return *record.sink.get(); }

    SensorRecord record;
};

// The count goes 0, 1 (AddRef), 2 and 3 (the two successful queries), then back through 2 and 1 to
// 0. The server reference is taken in Create, before the first AddRef, and given back with the
// last Release.
TEST_F(EventSinkTest, CountsReferencesAndHoldsOneServerReferenceWhileAlive) {
    EXPECT_EQ(SensorEventHandler::Create(nullptr), E_POINTER);
    const ULONG serverBefore = ServerCount();
    SensorEventHandler* handler = nullptr;
    ASSERT_EQ(SensorEventHandler::Create(&handler), S_OK);
    EXPECT_EQ(ServerCount(), serverBefore + 1);

    EXPECT_EQ(handler->AddRef(), 1u);  // created with count 0
    void* unknown = nullptr;
    void* events = nullptr;
    EXPECT_EQ(handler->QueryInterface(__uuidof(IUnknown), &unknown), S_OK);
    EXPECT_EQ(handler->QueryInterface(__uuidof(ISensorEvents), &events), S_OK);
    EXPECT_EQ(unknown, events);
    EXPECT_EQ(unknown, static_cast<ISensorEvents*>(handler));

    // Starts non-null, so that the check below shows the failed query writing null rather than
    // leaving the pointer alone.
    void* other = &other;
    EXPECT_EQ(handler->QueryInterface(__uuidof(ISensorManager), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(handler->QueryInterface(__uuidof(ISensorEvents), nullptr), E_POINTER);

    EXPECT_EQ(handler->Release(), 2u);  // E_NOINTERFACE and E_POINTER took nothing
    EXPECT_EQ(handler->Release(), 1u);
    EXPECT_EQ(ServerCount(), serverBefore + 1);
    // The handler must not be used after this call.
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_EQ(ServerCount(), serverBefore);
}

struct OrientationCase {
    std::string name;
    std::uint32_t orientation;
    Sample expected;
};

// GoogleTest finds this overload by argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const OrientationCase& c, std::ostream* out) { *out << c.name; }

// The inputs 0.5, -0.25 and 1.0 are exact in float, so plain equality works. For 1 and 2 they
// become -0.5, 0.25 and 1.0, with z untouched; 9 is out of range and behaves as 0.
const std::vector<OrientationCase> kOrientationCases = {
    {"0", 0, {0.5f, -0.25f, 1.0f}}, {"1", 1, {-0.5f, 0.25f, 1.0f}}, {"2", 2, {-0.5f, 0.25f, 1.0f}},
    {"3", 3, {0.5f, -0.25f, 1.0f}}, {"9", 9, {0.5f, -0.25f, 1.0f}},
};

class EventSinkOrientation : public EventSinkTest, public ::testing::WithParamInterface<OrientationCase> {};

// The orientation is set after both the sink and the report exist, so the result shows the value
// in force at delivery.
TEST_P(EventSinkOrientation, TurnsXAndYAroundForOneAndTwo) {
    const OrientationCase& c = GetParam();
    MakeSink(kAccelerometerKind);
    FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0);
    HostSetOrientation(c.orientation);
    EXPECT_EQ(sink().OnDataUpdated(nullptr, &report), S_OK);
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_EQ(g_samples[0].x, c.expected.x);
    EXPECT_EQ(g_samples[0].y, c.expected.y);
    EXPECT_EQ(g_samples[0].z, c.expected.z);
    EXPECT_THAT(TheJournal().Lines(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Orientations, EventSinkOrientation, ::testing::ValuesIn(kOrientationCases),
                         testing::TestName<OrientationCase>);

// Comparing with == cannot tell -0.0f from 0.0f, hence signbit. Negating 0.0f gives -0.0f, while
// computing 0 - x would give +0.0f and fail here.
TEST_F(EventSinkTest, ZeroTurnedAroundIsNegativeZero) {
    MakeSink(kAccelerometerKind);
    HostSetOrientation(1);
    FakeDataReport& report = service().MakeReport(0.0, 0.0, 0.0);
    sink().OnDataUpdated(nullptr, &report);
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_TRUE(std::signbit(g_samples[0].x));
    EXPECT_TRUE(std::signbit(g_samples[0].y));
    EXPECT_FALSE(std::signbit(g_samples[0].z));
}

// Floats just above 1 are 2^-23 apart. 1 + 2^-24 lies exactly halfway and goes to the even
// neighbour 1.0; 1 + 3 * 2^-25 is three quarters of the way and goes up. Truncation would fail on
// z, rounding halves up would fail on y.
TEST_F(EventSinkTest, DoublesArriveRoundedToTheNearestFloat) {
    MakeSink(kAccelerometerKind);
    const double halfwayToEven = 1.0 + std::ldexp(1.0, -24);     // ties to 1.0
    const double aboveHalfway = 1.0 + 3 * std::ldexp(1.0, -25);  // nearer to 1 + 2^-23
    FakeDataReport& report = service().MakeReport(0.1, halfwayToEven, aboveHalfway);
    sink().OnDataUpdated(nullptr, &report);
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_EQ(g_samples[0].x, 0.1f);
    EXPECT_EQ(g_samples[0].y, 1.0f);
    EXPECT_EQ(g_samples[0].z, 1.0f + std::ldexp(1.0f, -23));
}

struct FailedReadCase {
    std::string name;  // the axis
    // The reads expected, in order, ending with the one that fails: for Y, X has been read and Z
    // is not reached.
    std::vector<std::string> calls;
};

void PrintTo(const FailedReadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<FailedReadCase> kFailedReadCases = {
    {"X", {"report1.GetSensorValue(X)"}},
    {"Y", {"report1.GetSensorValue(X)", "report1.GetSensorValue(Y)"}},
    {"Z", {"report1.GetSensorValue(X)", "report1.GetSensorValue(Y)", "report1.GetSensorValue(Z)"}},
};

class EventSinkFailedRead : public EventSinkTest, public ::testing::WithParamInterface<FailedReadCase> {};

// A failed read does not surface in the return value, which stays S_OK; it shows as a log line and
// a missing sample. Axes already read are dropped, so no partial sample reaches the record's
// function.
TEST_P(EventSinkFailedRead, CostsOneLineAndTheSample) {
    const FailedReadCase& c = GetParam();
    MakeSink(kAccelerometerKind);
    FakeDataReport& report = service().MakeReport(0.5, 0.5, 0.5);
    // The script is keyed by the same text under which the journal records the call, so exactly
    // the named axis fails.
    service().script().Fail("report1.GetSensorValue(" + c.name + ")", E_UNEXPECTED);
    EXPECT_EQ(sink().OnDataUpdated(nullptr, &report), S_OK);
    EXPECT_EQ(TheJournal().Calls(), c.calls);
    EXPECT_THAT(TheJournal().Lines(),
                ElementsAre("Cannot get accelerometer " + c.name + " value: " + Text(E_UNEXPECTED)));
    EXPECT_THAT(g_samples, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Axes, EventSinkFailedRead, ::testing::ValuesIn(kFailedReadCases),
                         testing::TestName<FailedReadCase>);

// S_FALSE is a success code, so a check for S_OK alone would wrongly drop this sample.
TEST_F(EventSinkTest, AReadAnsweringSFalseStillCounts) {
    MakeSink(kAccelerometerKind);
    service().script().Fail("report1.GetSensorValue(Y)", S_FALSE);
    FakeDataReport& report = service().MakeReport(0.5, 0.25, 0.125);
    sink().OnDataUpdated(nullptr, &report);
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_EQ(g_samples[0].y, 0.25f);
}

// The transcript holds calls as well as log lines, so its being empty shows that the report was
// not even asked for a value.
TEST_F(EventSinkTest, OnlyTheAccelerometerRecordReadsReports) {
    MakeSink(kAnotherKind);
    FakeDataReport& report = service().MakeReport(0.5, 0.5, 0.5);
    EXPECT_EQ(sink().OnDataUpdated(nullptr, &report), S_OK);
    EXPECT_THAT(TheJournal().Transcript(), IsEmpty());
    EXPECT_THAT(g_samples, IsEmpty());
}

TEST_F(EventSinkTest, ANullReportIsLoggedAndSkipped) {
    MakeSink(kAccelerometerKind);
    EXPECT_EQ(sink().OnDataUpdated(nullptr, nullptr), S_OK);
    EXPECT_THAT(TheJournal().Lines(), ElementsAre("SensorEventHandler::OnDataUpdated No data report"));
    EXPECT_THAT(g_samples, IsEmpty());
}

TEST_F(EventSinkTest, OtherNotificationsAreOnlyLogged) {
    MakeSink(kAccelerometerKind);
    testing::FakeSensor& sensor = service().AddSensor();
    ISensor* sensorPointer = &sensor;
    EXPECT_EQ(sink().OnStateChanged(sensorPointer, SENSOR_STATE_ACCESS_DENIED), S_OK);
    EXPECT_EQ(sink().OnEvent(sensorPointer, VSN_SENSOR_EVENT_DATA_UPDATED, nullptr), S_OK);
    EXPECT_EQ(sink().OnLeave(VSN_SENSOR_TYPE_ACCELEROMETER_3D), S_OK);

    // The log's %p writes 16 hex digits, plus one byte for the terminator.
    char pointer[17];
    log_format::FormatText(pointer, sizeof pointer, "%p", sensorPointer);
    const auto lines = TheJournal().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "SensorEventHandler::OnStateChanged(" + std::string(pointer) + ", 4)");
    // The middle pointer is the address of the method's own copy of the event identifier.
    const std::string eventPrefix = "SensorEventHandler::OnEvent(" + std::string(pointer) + ", ";
    // The address in the middle cannot be known here, so its shape is checked: 16 characters
    // between the prefix and the null third argument. The size is asserted first so that the
    // substr calls below stay within the string.
    ASSERT_EQ(lines[1].size(), eventPrefix.size() + 16 + std::string(", 0000000000000000)").size()) << lines[1];
    EXPECT_EQ(lines[1].substr(0, eventPrefix.size()), eventPrefix);
    // The first character that is not an upper-case hex digit must be the comma right after the 16
    // digits.
    EXPECT_EQ(lines[1].find_first_not_of("0123456789ABCDEF", eventPrefix.size()), eventPrefix.size() + 16);
    EXPECT_EQ(lines[1].substr(eventPrefix.size() + 16), ", 0000000000000000)");
    EXPECT_EQ(lines[2], "Sensor 1 has disappeared");
    EXPECT_THAT(TheJournal().Calls(), IsEmpty());
    // The handler was handed the sensor three times over at most and kept no reference to it.
    EXPECT_EQ(sensor.refs(), 0);
}

// Platform threads deliver reports to one sink while host threads change the orientation and
// the log callback: every report makes exactly one sample, and nothing races.
std::atomic<int> g_threadedSamples{0};
std::atomic<int> g_threadedLines{0};
// Relaxed order is enough, because the totals are read after the threads are joined, and join
// supplies the ordering.
void CountSample(float, float, float) { g_threadedSamples.fetch_add(1, std::memory_order_relaxed); }
void CountLine(const char*) { g_threadedLines.fetch_add(1, std::memory_order_relaxed); }
// Does the same as CountLine under another name, so that swapping the two changes the installed
// callback without changing the total.
void CountLineToo(const char*) { g_threadedLines.fetch_add(1, std::memory_order_relaxed); }

TEST_F(EventSinkTest, ConcurrentDeliveriesEachMakeOneSample) {
    MakeSink(kAccelerometerKind);
    record.sampleFn = CountSample;
    g_threadedSamples = 0;
    g_threadedLines = 0;
    constexpr int kPlatformThreads = 4;
    constexpr int kReportsPerThread = 2000;
    std::vector<FakeDataReport*> reports;
    for (int i = 0; i < kPlatformThreads; ++i) reports.push_back(&service().MakeReport(0.1 * i, 0.2, 0.3, false));

    SetLogCallback(CountLine);
    std::atomic<bool> done{false};
    std::vector<std::thread> hosts;
    hosts.emplace_back([&] {
        // The remainder runs from 0 to 4, so the out-of-range value 4 is stored under contention
        // too.
        for (std::uint32_t o = 0; !done; ++o) HostSetOrientation(o % 5);
    });
    hosts.emplace_back([&] {
        // Swaps between two callbacks without passing null in between, since a line logged with
        // none installed would be lost and the total would fall short.
        for (int i = 0; !done; ++i) SetLogCallback(i % 2 ? CountLine : CountLineToo);
    });
    std::vector<std::thread> platform;
    for (int t = 0; t < kPlatformThreads; ++t) {
        // `t` is captured by value: the loop goes on changing it, and a reference could index past
        // the end of `reports`.
        platform.emplace_back([&, t] {
            for (int i = 0; i < kReportsPerThread; ++i) {
                sink().OnDataUpdated(nullptr, reports[t]);
                if (i % 100 == 0) sink().OnLeave(VSN_SENSOR_TYPE_ACCELEROMETER_3D);
            }
        });
    }
    // The platform threads are joined before `done` is set, so the host threads keep interfering
    // through the last delivery. Joining the hosts first would hang, as they wait for `done`.
    for (auto& thread : platform) thread.join();
    done = true;
    for (auto& thread : hosts) thread.join();
    // Must follow the joins, or a host thread could still overwrite the journal's callback.
    SetLogCallback(testing::JournalLogCallback);

    EXPECT_EQ(g_threadedSamples.load(), kPlatformThreads * kReportsPerThread);
    // OnLeave runs for i = 0, 100, ..., 1900, which is 20 lines a thread and 80 in total, beside
    // 8000 samples.
    EXPECT_EQ(g_threadedLines.load(), kPlatformThreads * (kReportsPerThread / 100));
}

}  // namespace
}  // namespace vsn
