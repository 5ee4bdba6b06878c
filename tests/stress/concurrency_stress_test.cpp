// Every side of the library at once, for a bounded time. Platform threads deliver data
// reports, state changes, events and leaves through the fake sensor, so only an attached sink
// receives them; host threads meanwhile attach and detach the sink, change the orientation,
// replace the log callback and the message callbacks, and dispatch the receiver's records.
//
// The linux-tsan build fails on any race it sees. Every build checks each delivery on the
// thread that makes it: it made nothing, or its one sample or line, and nothing without a sink;
// exactly its sample or line while the sensor was known enabled; and no sample began while the
// sensor was known disabled (a notification's line may: one that looked at the gate before the
// disable closed it is written after). Then what the run left: each dispatched record
// made exactly one callback call, and every reference is back where it belongs.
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
// A run that has not shown it all by then goes on until it has, or until this generous limit
// against a run that never will: a slow, loaded machine takes longer to show it, not less.
constexpr std::chrono::milliseconds kShowLimit{60000};
constexpr long kHostRounds = 20000;
constexpr int kPlatformThreads = 4;
// A platform thread follows this many data reports with a state change, an event or a leave,
// in turn.
constexpr long kReportsPerNotification = 32;
// Host threads pause after each round, to leave the platform threads room. (Where short sleeps
// come back at once, as under Wine, kHostRounds is what ends the run.)
constexpr std::chrono::microseconds kHostPause{50};

// ---- what is known of the sensor's state ----
//
// Two host threads enable and disable the sensor: the one that calls HostEnableSensor itself,
// and the one that dispatches records to it. Every enable and disable of the run goes through
// SwitchSensor, which counts it as begun before the call and as ended after it.
//   Known enabled: the first thread's enable has returned, no other enable or disable was in
//   progress as it began and no other enable began while it ran (so it applied its own request,
//   not leaving it to a call under way), and no disable has begun since. Then the gate is open and the sink attached,
//   for only a disable closes and detaches. Known disabled: the first thread's disable has returned, no enable was in
//   progress as it began, and no enable has begun since. Then the gate is closed, and no sample function call that
//   passed it before is still in progress, for the disable waited for those.
// The counts tell this because a notification, let through or turned away, synchronises with
// the Open or Close it found there, which its call counted as begun before, and the fake attaches
// and detaches under a lock: a thread that reads a begun count after a delivery sees every call
// that changed what the delivery found. (All atomics here are sequentially consistent.)

constexpr long kUnknown = -1;

// Calls of one kind, enables or disables, counted around each.
struct SwitchCalls {
    std::atomic<long> begun{0};
    std::atomic<long> ended{0};

    // How many have begun, when none is in progress; kUnknown otherwise. Ended is read first:
    // if begun is no more at the second read, every call begun by then had ended at the first.
    long BegunWithNoneInProgress() const {
        const long done = ended.load();
        const long all = begun.load();
        return all == done ? all : kUnknown;
    }
};

struct Switches {
    SwitchCalls enables;
    SwitchCalls disables;
    // Set by the thread that switches the sensor itself once its enable (disable) has returned,
    // if no disable (enable) was in progress as it began: to the disables (enables) begun then.
    // kUnknown from before its next disable (enable) begins.
    std::atomic<long> enabledAt{kUnknown};
    std::atomic<long> disabledAt{kUnknown};

    bool KnownDisabled() const {
        const long at = disabledAt.load();
        return at != kUnknown && at == enables.begun.load();
    }
};
// Set by the test before its threads start, like g_received.
Switches* g_switches = nullptr;

// Every enable and disable of the run; also the enable callback that records are dispatched to.
void SwitchSensor(std::int32_t handle, std::int32_t enable) {
    SwitchCalls& calls = enable != 0 ? g_switches->enables : g_switches->disables;
    calls.begun.fetch_add(1);
    HostEnableSensor(handle, enable);
    calls.ended.fetch_add(1);
}

// ---- the host's functions: they only count, from whichever thread calls them ----

// What a notification makes through the host's functions: a data report its sample, each of the
// others its line. kOther: any other line.
enum Kind : std::size_t { kData, kStateChange, kEvent, kLeave, kOther, kKinds };
constexpr std::size_t kNotifications = kOther;
constexpr const char* kNotificationNames[kNotifications] = {"report", "state change", "event", "leave"};

// What the host's functions made on the calling thread, by kind. A platform thread reads it
// around each delivery, to see what that delivery made.
thread_local std::array<long, kKinds> t_made{};

// Platform thread t delivers one report with these values, all exact in a float; z tells the
// threads' samples apart.
struct Values {
    double x, y, z;
};
constexpr Values ReportValues(int thread) { return {0.5 + 0.25 * thread, -0.25 - 0.125 * thread, 1.0 + 0.5 * thread}; }

// What the host's functions received during one test.
struct Received {
    std::array<std::atomic<long>, kNotifications> made{};  // samples, and the notifications' lines
    std::atomic<long> flippedSamples{0};                   // (-x, -y, z): orientation 1 or 2
    std::atomic<long> strangeSamples{0};                   // neither as read nor flipped
    std::atomic<long> startedWhileDisabled{0};             // samples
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

// A sample, or a notification's line, made on this thread.
void CountMade(Kind kind) {
    ++t_made[kind];
    if (kind == kData && g_switches->KnownDisabled()) Count(g_received->startedWhileDisabled);
    Count(g_received->made[kind]);
}

void CountSample(float x, float y, float z) {
    CountMade(kData);
    for (int t = 0; t < kPlatformThreads; ++t) {
        const Values read = ReportValues(t);
        if (z != static_cast<float>(read.z)) continue;
        if (x == static_cast<float>(read.x) && y == static_cast<float>(read.y)) return;
        if (x == -static_cast<float>(read.x) && y == -static_cast<float>(read.y))
            return Count(g_received->flippedSamples);
        break;
    }
    Count(g_received->strangeSamples);
}

bool StartsWith(const char* line, const char* prefix) { return std::strncmp(line, prefix, std::strlen(prefix)) == 0; }

void CountLine(const char* line) {
    Received& received = *g_received;
    if (StartsWith(line, "SensorEventHandler::OnStateChanged(")) return CountMade(kStateChange);
    if (StartsWith(line, "SensorEventHandler::OnEvent(")) return CountMade(kEvent);
    if (std::strcmp(line, "Sensor 1 has disappeared") == 0) return CountMade(kLeave);
    ++t_made[kOther];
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

// The message callbacks that alternate with SwitchSensor and HostSetSensorPeriod.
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

// What one platform thread delivered, and what its deliveries made. Written by that thread
// alone, read by the test while the run goes on; a cache line each.
struct alignas(64) Deliveries {
    using ByKind = std::array<std::atomic<long>, kNotifications>;
    ByKind reached{};                       // to a sink, and made their sample or line
    ByKind turnedAway{};                    // to a sink, and made nothing: turned away at the closed gate
    ByKind withoutSink{};                   // with no sink attached, and made nothing
    std::atomic<long> whileEnabled{0};      // while the sensor was known enabled throughout
    std::atomic<long> lostWhileEnabled{0};  // of those, ones that made nothing
    // Made more than their one sample or line, or another kind, or anything without a sink.
    std::atomic<long> wrong{0};
};

// What the host threads did that shows in the lines and the callback counts.
struct HostCalls {
    std::atomic<long> directEnables{0};  // enables and disables that the host made itself
    std::atomic<long> knownEnables{0};   // of those, enables after which the sensor was known enabled
    std::atomic<long> knownDisables{0};  // and disables after which it was known disabled
    std::atomic<long> enableRecords{0};  // EnableSensor and DisableSensor records dispatched
    std::atomic<long> periodRecords{0};
    std::atomic<long> repeatedSetups{0};
    std::atomic<long> repeatedSetupsDone{0};  // a repeated setup that claimed to succeed
};

// One delivery of `kind`, by `deliver`, which returns whether a sink received it; counted in
// `made` by what it made on this thread. A delivery to a sink that made nothing was turned away,
// or lost its sample or line: only one made while the sensor was known enabled tells them apart.
template <typename Delivery>
void Tally(Deliveries& made, Kind kind, const Delivery& deliver) {
    const long enabledAt = g_switches->enabledAt.load();
    const std::array<long, kKinds> before = t_made;
    const bool reachedSink = deliver();
    const bool knownEnabled = enabledAt != kUnknown && enabledAt == g_switches->disables.begun.load();
    long all = 0;
    for (std::size_t k = 0; k < kKinds; ++k) all += t_made[k] - before[k];
    if (knownEnabled) Count(made.whileEnabled);
    if (all == 0) {
        Count(reachedSink ? made.turnedAway[kind] : made.withoutSink[kind]);
        if (knownEnabled) Count(made.lostWhileEnabled);
    } else if (reachedSink && all == 1 && t_made[kind] - before[kind] == 1) {
        Count(made.reached[kind]);
    } else {
        Count(made.wrong);
    }
}

void Deliver(FakeSensor& sensor, FakeDataReport& report, const std::atomic<bool>& stop, Deliveries& made) {
    const ApartmentMembership apartment;
    for (long round = 0; !stop.load(std::memory_order_relaxed); ++round) {
        Tally(made, kData, [&] { return sensor.DeliverData(&report); });
        if (round % kReportsPerNotification != 0) continue;
        switch (round / kReportsPerNotification % 3) {
            case 0: Tally(made, kStateChange, [&] { return sensor.DeliverStateChanged(SENSOR_STATE_READY); }); break;
            case 1: Tally(made, kEvent, [&] { return sensor.DeliverEvent(VSN_SENSOR_EVENT_DATA_UPDATED); }); break;
            default: Tally(made, kLeave, [&] { return sensor.DeliverLeave(); }); break;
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
        g_switches = &switches;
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
        g_switches = nullptr;
    }

    FakeSensor& sensor() { return service().sensor(0); }

    // Starts every thread with the counting log callback and the operations as message
    // callbacks, stops them when the run is over, and puts the journal's log callback back.
    // Returns how long the run took.
    std::chrono::milliseconds Run();

    // The sums over the platform threads.
    long Delivered(std::atomic<long> Deliveries::*what) const {
        long sum = 0;
        for (const Deliveries& made : deliveries_) sum += (made.*what).load();
        return sum;
    }
    long Delivered(Deliveries::ByKind Deliveries::*what, std::size_t kind) const {
        long sum = 0;
        for (const Deliveries& made : deliveries_) sum += (made.*what)[kind].load();
        return sum;
    }
    long Delivered(Deliveries::ByKind Deliveries::*what) const {
        long sum = 0;
        for (std::size_t kind = 0; kind < kNotifications; ++kind) sum += Delivered(what, kind);
        return sum;
    }
    // What the run has not shown yet, of what it is there to show; empty when it has shown all.
    std::string Missing() const;

    Received received;
    Switches switches;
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
    InstallMessageCallbacks(SwitchSensor, HostSetSensorPeriod);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto started = std::chrono::steady_clock::now();
    for (int t = 0; t < kPlatformThreads; ++t)
        threads.emplace_back(Deliver, std::ref(sensor()), std::ref(*reports_[t]), std::cref(stop),
                             std::ref(deliveries_[t]));
    StartHostThreads(stop, threads);
    while (!Over(started)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (std::thread& thread : threads) thread.join();
    SetLogCallback(testing::JournalLogCallback);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

bool ConcurrencyStressTest::Over(std::chrono::steady_clock::time_point started) const {
    const auto ran = std::chrono::steady_clock::now() - started;
    if (ran >= kShowLimit) return true;
    if (!Missing().empty()) return false;
    return ran >= kRunTime ||
           (host.directEnables >= kHostRounds && host.enableRecords + host.periodRecords >= kHostRounds);
}

void ConcurrencyStressTest::StartHostThreads(const std::atomic<bool>& stop, std::vector<std::thread>& threads) {
    const auto start = [&](std::function<void(long)> round) {
        threads.emplace_back(HostRounds, std::cref(stop), std::move(round));
    };
    // Attach and detach, publishing what is then known; now and then a second setup, which
    // must be refused.
    start([this](long n) {
        if (n % 2 == 0) {
            switches.disabledAt = kUnknown;
            const long disables = switches.disables.BegunWithNoneInProgress();
            const long enables = switches.enables.BegunWithNoneInProgress();
            SwitchSensor(1, 1);
            if (disables != kUnknown && enables != kUnknown && switches.enables.begun.load() == enables + 1) {
                switches.enabledAt = disables;
                Count(host.knownEnables);
            }
        } else {
            switches.enabledAt = kUnknown;
            const long enables = switches.enables.BegunWithNoneInProgress();
            SwitchSensor(1, 0);
            if (enables != kUnknown) {
                switches.disabledAt = enables;
                Count(host.knownDisables);
            }
        }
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
            InstallMessageCallbacks(SwitchSensor, HostSetSensorPeriod);
        }
    });
    // The receiver's enable, disable and period records, in turn.
    start([this](long n) {
        const std::int32_t types[3] = {EnableSensor, DisableSensor, SetSensorPeriod};
        const SensorMsg msg = Incoming(types[n % 3], static_cast<std::uint32_t>(n % 40));
        HandleReceiverRecord(&msg);
        Count(msg.type == SetSensorPeriod ? host.periodRecords : host.enableRecords);
    });
}

std::string ConcurrencyStressTest::Missing() const {
    std::string missing;
    const auto want = [&](bool shown, const std::string& what) {
        if (!shown) missing += std::string(missing.empty() ? "" : ", ") + what;
    };
    for (std::size_t kind = 0; kind < kNotifications; ++kind)
        want(Delivered(&Deliveries::reached, kind) > 0,
             std::string("a ") + kNotificationNames[kind] + " that made its " + (kind == kData ? "sample" : "line"));
    want(Delivered(&Deliveries::turnedAway, kData) > 0, "a report to a sink turned away at the closed gate");
    want(Delivered(&Deliveries::turnedAway) > Delivered(&Deliveries::turnedAway, kData),
         "a line's notification turned away");
    want(Delivered(&Deliveries::withoutSink, kData) > 0, "a report with no sink attached");
    want(Delivered(&Deliveries::whileEnabled) > 0, "a delivery while the sensor was known enabled");
    want(host.knownDisables > 0, "a disable after which the sensor was known disabled");
    want(received.flippedSamples > 0, "a flipped sample");
    want(received.made[kData] - received.flippedSamples - received.strangeSamples > 0, "a sample as read");
    want(received.linesViaFirst > 0 && received.linesViaSecond > 0, "lines to both log callbacks");
    want(received.countedEnables > 0, "a record to a counting callback");
    want(received.enableEntryLines > host.directEnables, "a record to HostEnableSensor");
    want(host.repeatedSetups > 0, "a repeated setup");
    return missing;
}

TEST_F(ConcurrencyStressTest, EveryDeliveryAndRecordMakesExactlyWhatItShouldAndReferencesBalance) {
    const std::chrono::milliseconds took = Run();
    const std::string run =
        "after " + std::to_string(took.count()) + " ms: " + std::to_string(Delivered(&Deliveries::reached, kData)) +
        " reports made their sample, " + std::to_string(Delivered(&Deliveries::turnedAway, kData)) +
        " were turned away, " + std::to_string(Delivered(&Deliveries::withoutSink, kData)) + " had no sink; " +
        std::to_string(Delivered(&Deliveries::whileEnabled)) + " deliveries while known enabled; " +
        std::to_string(host.directEnables) + " enables and disables (" + std::to_string(host.knownEnables) + " and " +
        std::to_string(host.knownDisables) + " known to hold), " +
        std::to_string(host.enableRecords + host.periodRecords) + " records";
    SCOPED_TRACE(run);
    RecordProperty("run", run);
    EXPECT_EQ(Missing(), "") << "the run did not show it all";

    // Each delivery made nothing, or its one sample or line through one of the log callbacks,
    // whichever was in; one with no sink made nothing.
    EXPECT_EQ(Delivered(&Deliveries::wrong), 0);
    // While the sensor was known enabled, each reached the sink and made its sample or line: none
    // was turned away, no line was dropped.
    EXPECT_EQ(Delivered(&Deliveries::lostWhileEnabled), 0);
    // While it was known disabled, no sample began.
    EXPECT_EQ(received.startedWhileDisabled.load(), 0);
    // No sample or notification line was made but by its delivery, on the delivering thread; the
    // samples as read or flipped.
    for (std::size_t kind = 0; kind < kNotifications; ++kind)
        EXPECT_EQ(received.made[kind].load(), Delivered(&Deliveries::reached, kind)) << kNotificationNames[kind];
    EXPECT_EQ(received.strangeSamples.load(), 0);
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
