// Every side of the library at once, for a bounded time. Platform threads deliver data
// reports, state changes, events and leaves through the fake sensor, so only an attached sink
// receives them; host threads meanwhile attach and detach the sink, change the orientation,
// replace the log callback and the message callbacks, and dispatch the receiver's records.
//
// The linux-tsan build fails on any race it sees. Every build checks what the run left:
// each delivery that reached a sink made exactly its sample or its line, each dispatched
// record made exactly one callback call, and every reference is back where it belongs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/host_state_testing.h"
#include "log/log_line.h"
#include "msg/msg_dispatch.h"

namespace vsn {
namespace {

using testing::FakeDataReport;
using testing::FakeSensor;
using testing::HostTest;

// The run ends after this wall time, or sooner once the threads that attach and detach and
// that dispatch have made kHostRounds rounds each and the run has shown all it is there to
// show (ConcurrencyStressTest::Missing): a slow build (tsan) makes fewer rounds in the time, a
// fast one finishes early. Those two threads' calls are what the fakes keep something of
// (journal entries; a value set and a result set per period change), so the rounds bound that.
constexpr std::chrono::milliseconds kRunTime{2000};
constexpr long kHostRounds = 20000;
constexpr int kPlatformThreads = 4;
// A platform thread follows this many data reports with a state change, an event or a leave,
// in turn.
constexpr long kReportsPerNotification = 32;
// Host threads pause after each round, to leave the platform threads room. (Where short sleeps
// come back at once, as under Wine, kHostRounds is what ends the run.)
constexpr std::chrono::microseconds kHostPause{50};

// ---- the host's functions: they only count, from whichever thread calls them ----

// Platform thread t delivers one report with these values, all exact in a float; z tells the
// threads' samples apart.
struct Values {
    double x, y, z;
};
constexpr Values ReportValues(int thread) { return {0.5 + 0.25 * thread, -0.25 - 0.125 * thread, 1.0 + 0.5 * thread}; }

// What the host's functions received during one test.
struct Received {
    std::atomic<long> samples{0};
    std::atomic<long> flippedSamples{0};  // (-x, -y, z): orientation 1 or 2
    std::atomic<long> strangeSamples{0};  // neither as read nor flipped
    std::atomic<long> stateChangeLines{0};
    std::atomic<long> eventLines{0};
    std::atomic<long> leaveLines{0};
    std::atomic<long> enableEntryLines{0};
    std::atomic<long> periodEntryLines{0};
    std::atomic<long> linesViaFirst{0};
    std::atomic<long> linesViaSecond{0};
    std::atomic<long> countedEnables{0};
    std::atomic<long> countedPeriods{0};
    // Lines that the run should not have written, and the first of them for the message.
    std::atomic<long> otherLines{0};
    std::atomic<bool> otherKept{false};
    char firstOther[kLineBufferSize] = {};
};
// Set by the test before its threads start; the host's functions have no user-data argument.
Received* g_received = nullptr;

void Count(std::atomic<long>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

void CountSample(float x, float y, float z) {
    Count(g_received->samples);
    for (int t = 0; t < kPlatformThreads; ++t) {
        const Values read = ReportValues(t);
        if (z != static_cast<float>(read.z)) continue;
        if (x == static_cast<float>(read.x) && y == static_cast<float>(read.y)) return;
        if (x == -static_cast<float>(read.x) && y == -static_cast<float>(read.y)) return Count(g_received->flippedSamples);
        break;
    }
    Count(g_received->strangeSamples);
}

bool StartsWith(const char* line, const char* prefix) { return std::strncmp(line, prefix, std::strlen(prefix)) == 0; }

void CountLine(const char* line) {
    Received& received = *g_received;
    if (StartsWith(line, "SensorEventHandler::OnStateChanged(")) return Count(received.stateChangeLines);
    if (StartsWith(line, "SensorEventHandler::OnEvent(")) return Count(received.eventLines);
    if (std::strcmp(line, "Sensor 1 has disappeared") == 0) return Count(received.leaveLines);
    if (StartsWith(line, "HostEnableSensor(1, ")) return Count(received.enableEntryLines);
    if (StartsWith(line, "HostSetSensorPeriod(1, ")) return Count(received.periodEntryLines);
    if (StartsWith(line, "Enabling sensor 1, handler ") || std::strcmp(line, "Disabling sensor 1") == 0 ||
        std::strcmp(line, "Accelerometer sensor is already setup") == 0)
        return;
    Count(received.otherLines);
    if (!received.otherKept.exchange(true)) std::strncpy(received.firstOther, line, sizeof received.firstOther - 1);
}

// Two log callbacks that the host swaps while lines are written; neither may lose one.
void FirstLogCallback(const char* line) {
    Count(g_received->linesViaFirst);
    CountLine(line);
}
void SecondLogCallback(const char* line) {
    Count(g_received->linesViaSecond);
    CountLine(line);
}

// The message callbacks that alternate with HostEnableSensor and HostSetSensorPeriod.
void CountEnable(std::int32_t, std::int32_t) { Count(g_received->countedEnables); }
void CountPeriod(std::int32_t, std::uint32_t) { Count(g_received->countedPeriods); }

// ---- the threads ----

// A test thread's membership in the multithreaded apartment, which the host's threads and the
// platform's have.
class ApartmentMembership {
public:
    ApartmentMembership() : joined_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ApartmentMembership() {
        if (SUCCEEDED(joined_)) CoUninitialize();
    }
    ApartmentMembership(const ApartmentMembership&) = delete;
    ApartmentMembership& operator=(const ApartmentMembership&) = delete;

private:
    HRESULT joined_;
};

// What one platform thread delivered, and how much of it reached a sink. Written by that
// thread alone, read by the test while the run goes on; a cache line each.
struct alignas(64) Deliveries {
    std::atomic<long> data{0};
    std::atomic<long> dataWithoutSink{0};
    std::atomic<long> stateChanges{0};
    std::atomic<long> events{0};
    std::atomic<long> leaves{0};
};

// What the host threads did that shows in the lines and the callback counts.
struct HostCalls {
    std::atomic<long> directEnables{0};  // HostEnableSensor called by the host itself
    std::atomic<long> enableRecords{0};  // EnableSensor and DisableSensor records dispatched
    std::atomic<long> periodRecords{0};
    std::atomic<long> repeatedSetups{0};
    std::atomic<long> repeatedSetupsDone{0};  // a repeated setup that claimed to succeed
};

void Deliver(FakeSensor& sensor, FakeDataReport& report, const std::atomic<bool>& stop, Deliveries& made) {
    const ApartmentMembership apartment;
    for (long round = 0; !stop.load(std::memory_order_relaxed); ++round) {
        Count(sensor.DeliverData(&report) ? made.data : made.dataWithoutSink);
        if (round % kReportsPerNotification != 0) continue;
        switch (round / kReportsPerNotification % 3) {
            case 0:
                if (sensor.DeliverStateChanged(SENSOR_STATE_READY)) Count(made.stateChanges);
                break;
            case 1:
                if (sensor.DeliverEvent(SENSOR_EVENT_DATA_UPDATED)) Count(made.events);
                break;
            default:
                if (sensor.DeliverLeave()) Count(made.leaves);
                break;
        }
    }
}

// Runs `round` with 0, 1, 2, ... until stopped, pausing after each.
void HostRounds(const std::atomic<bool>& stop, const std::function<void(long)>& round) {
    const ApartmentMembership apartment;
    for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        round(n);
        std::this_thread::sleep_for(kHostPause);
    }
}

SensorMsg Incoming(std::int32_t type, std::uint32_t period) {
    SensorMsg msg{};
    msg.handle = 1;
    msg.type = type;
    msg.values[0] = period;  // the period travels in the low half of values[0]
    return msg;
}

// One ready accelerometer, set up with the counting sample function, and the threads that
// work on it.
class ConcurrencyStressTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_received = &received;
        service().AddSensor();
        for (int t = 0; t < kPlatformThreads; ++t) {
            const Values values = ReportValues(t);
            reports_.push_back(&service().MakeReport(values.x, values.y, values.z, false));
        }
        serverCountBefore = ServerCount();
        ASSERT_EQ(HostInit(), 1);
        ASSERT_EQ(HostSetupAccelerometer(CountSample), 1);
    }
    void TearDown() override {
        HostTest::TearDown();
        g_received = nullptr;
    }

    FakeSensor& sensor() { return service().sensor(0); }

    // Starts every thread with the counting log callback and the operations as message
    // callbacks, stops them when the run is over, and puts the journal's log callback back.
    // Returns how long the run took.
    std::chrono::milliseconds Run();

    // The sum over the platform threads.
    long Delivered(std::atomic<long> Deliveries::*what) const {
        long sum = 0;
        for (const Deliveries& made : deliveries_) sum += (made.*what).load();
        return sum;
    }
    // What the run has not shown yet, of what it is there to show; empty when it has shown all.
    std::string Missing() const;

    Received received;
    HostCalls host;
    ULONG serverCountBefore = 0;

private:
    void StartHostThreads(const std::atomic<bool>& stop, std::vector<std::thread>& threads);
    bool Over(std::chrono::steady_clock::time_point started) const;

    std::vector<FakeDataReport*> reports_;
    std::array<Deliveries, kPlatformThreads> deliveries_;
};

std::chrono::milliseconds ConcurrencyStressTest::Run() {
    SetLogCallback(FirstLogCallback);
    InstallMessageCallbacks(HostEnableSensor, HostSetSensorPeriod);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto started = std::chrono::steady_clock::now();
    for (int t = 0; t < kPlatformThreads; ++t)
        threads.emplace_back(Deliver, std::ref(sensor()), std::ref(*reports_[t]), std::cref(stop), std::ref(deliveries_[t]));
    StartHostThreads(stop, threads);
    while (!Over(started)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (std::thread& thread : threads) thread.join();
    SetLogCallback(testing::JournalLogCallback);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

bool ConcurrencyStressTest::Over(std::chrono::steady_clock::time_point started) const {
    if (std::chrono::steady_clock::now() - started >= kRunTime) return true;
    return host.directEnables >= kHostRounds && host.enableRecords + host.periodRecords >= kHostRounds &&
           Missing().empty();
}

void ConcurrencyStressTest::StartHostThreads(const std::atomic<bool>& stop, std::vector<std::thread>& threads) {
    const auto start = [&](std::function<void(long)> round) {
        threads.emplace_back(HostRounds, std::cref(stop), std::move(round));
    };
    // Attach and detach; now and then a second setup, which must be refused.
    start([this](long n) {
        HostEnableSensor(1, n % 2 == 0 ? 1 : 0);
        Count(host.directEnables);
        if (n % 64 != 63) return;
        Count(host.repeatedSetups);
        if (HostSetupAccelerometer(CountSample) != 0) Count(host.repeatedSetupsDone);
    });
    // Every orientation, and 4, which is stored as 0.
    start([](long n) { HostSetOrientation(static_cast<std::uint32_t>(n % 5)); });
    // The log callback every round, the message callbacks every second round.
    start([](long n) {
        SetLogCallback(n % 2 == 0 ? SecondLogCallback : FirstLogCallback);
        if (n / 2 % 2 == 0) {
            InstallMessageCallbacks(CountEnable, CountPeriod);
        } else {
            InstallMessageCallbacks(HostEnableSensor, HostSetSensorPeriod);
        }
    });
    // The receiver's enable, disable and period records, in turn.
    start([this](long n) {
        const std::int32_t types[3] = {EnableSensor, DisableSensor, SetSensorPeriod};
        const SensorMsg msg = Incoming(types[n % 3], static_cast<std::uint32_t>(n % 40));
        DispatchMessage(&msg);
        Count(msg.type == SetSensorPeriod ? host.periodRecords : host.enableRecords);
    });
}

std::string ConcurrencyStressTest::Missing() const {
    std::string missing;
    const auto want = [&](bool shown, const char* what) {
        if (!shown) missing += std::string(missing.empty() ? "" : ", ") + what;
    };
    want(Delivered(&Deliveries::data) > 0, "a report to a sink");
    want(Delivered(&Deliveries::dataWithoutSink) > 0, "a report with no sink attached");
    want(received.flippedSamples > 0, "a flipped sample");
    want(received.samples - received.flippedSamples - received.strangeSamples > 0, "a sample as read");
    want(received.linesViaFirst > 0 && received.linesViaSecond > 0, "lines to both log callbacks");
    want(received.countedEnables > 0, "a record to a counting callback");
    want(received.enableEntryLines > host.directEnables, "a record to HostEnableSensor");
    want(host.repeatedSetups > 0, "a repeated setup");
    return missing;
}

TEST_F(ConcurrencyStressTest, EveryDeliveryAndRecordMakesExactlyWhatItShouldAndReferencesBalance) {
    const std::chrono::milliseconds took = Run();
    const std::string run = "after " + std::to_string(took.count()) + " ms: " +
                            std::to_string(Delivered(&Deliveries::data)) + " reports to a sink, " +
                            std::to_string(Delivered(&Deliveries::dataWithoutSink)) + " without, " +
                            std::to_string(host.directEnables) + " enables and disables, " +
                            std::to_string(host.enableRecords + host.periodRecords) + " records";
    SCOPED_TRACE(run);
    RecordProperty("run", run);
    EXPECT_EQ(Missing(), "") << "the run did not show it all";

    // Each report that reached a sink made one sample, as read or flipped; no other did.
    EXPECT_EQ(received.samples.load(), Delivered(&Deliveries::data));
    EXPECT_EQ(received.strangeSamples.load(), 0);
    // Each other notification that reached a sink made its one line, whichever callback was in.
    EXPECT_EQ(received.stateChangeLines.load(), Delivered(&Deliveries::stateChanges));
    EXPECT_EQ(received.eventLines.load(), Delivered(&Deliveries::events));
    EXPECT_EQ(received.leaveLines.load(), Delivered(&Deliveries::leaves));
    // Each dispatched record reached exactly one callback: a counting one, or the operation,
    // whose entry line shows it beside those of the host's own enables and disables.
    EXPECT_EQ(received.countedEnables + received.enableEntryLines, host.enableRecords + host.directEnables);
    EXPECT_EQ(received.countedPeriods + received.periodEntryLines, host.periodRecords.load());
    EXPECT_EQ(host.repeatedSetupsDone.load(), 0);
    EXPECT_EQ(received.otherLines.load(), 0) << "first: " << received.firstOther;

    // Detached for good, the library holds the manager in its slot and the accepted sensor in
    // its record, and nothing else: no report, value set, result set or collection.
    HostEnableSensor(1, 0);
    EXPECT_EQ(sensor().sink(), nullptr);
    EXPECT_THAT(service().OverReleased(), ::testing::IsEmpty());
    std::map<std::string, long> expected;
    for (const auto& [name, count] : service().Counts()) expected[name] = 0;
    expected["manager"] = 1;
    expected["sensor1"] = 1;
    EXPECT_EQ(service().Counts(), expected);

    // With the record gone its sink is destroyed, so the platform side kept no reference to it.
    ResetHostStateForTesting();
    EXPECT_EQ(ServerCount(), serverCountBefore);
    for (auto& [name, count] : expected) count = 0;
    EXPECT_EQ(service().Counts(), expected);
}

}  // namespace
}  // namespace vsn
