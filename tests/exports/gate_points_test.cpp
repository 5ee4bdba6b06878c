// The gates' orderings that show only while a thread is held inside the library: the library's
// code is built with its test points (common/gate_points.h), and this suite's Reached holds a thread
// at a point, or notes that it got there, by the role that the thread plays. Each scenario runs
// through the exported functions, is ordered by rendezvous alone (never by timing) and runs
// under a time limit, so that a wait that never ends fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/gate_points.h"
#include "fakes/host_fixture.h"
#include "support/deadline.h"
#include "support/journal.h"
#include "support/rendezvous.h"
#include "vexa_sensor_native.h"

namespace {

using vsn::gate::Point;
using vsn::testing::Deadline;
using vsn::testing::Rendezvous;
using vsn::testing::TheJournal;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kTimeLimit = vsn::testing::kScenarioTimeLimit;
using vsn::testing::kArrivalLimit;

// The part a thread plays in a scenario, set first thing on it; hooks match it.
thread_local std::string t_role;

// What the threads of a scenario have done, in the order noted; a test waits for the first of
// several events.
class Events {
public:
    void Note(const std::string& event) {
        {
            std::lock_guard lock(mutex_);
            noted_.insert(event);
        }
        changed_.notify_all();
    }
    // Forgotten, to be waited for afresh.
    void Forget(const std::string& event) {
        std::lock_guard lock(mutex_);
        noted_.erase(event);
    }
    bool Has(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return noted_.count(event) != 0;
    }
    // The first of `events` noted, waiting up to the limit; empty if none.
    std::string First(const std::vector<std::string>& events) {
        std::unique_lock lock(mutex_);
        std::string first;
        changed_.wait_for(lock, kArrivalLimit, [&] {
            for (const std::string& event : events)
                if (noted_.count(event) != 0) return !(first = event).empty();
            return false;
        });
        return first;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> noted_;
};

// A hook on a point for the threads of one role: hold the thread there once, at `hold`, or note
// `event` each time.
struct Hook {
    Point point;
    std::string role;
    Rendezvous* hold = nullptr;
    std::string event = {};
    bool done = false;
};

std::mutex g_hooksMutex;
std::vector<Hook> g_hooks;
Events* g_events = nullptr;

void AddHook(Hook hook) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks.push_back(std::move(hook));
}

}  // namespace

// Called by the library's code at each point; hooks run outside the hooks' lock.
void vsn::gate::Reached(Point point) noexcept {
    Rendezvous* hold = nullptr;
    std::vector<std::string> events;
    {
        std::lock_guard lock(g_hooksMutex);
        for (Hook& hook : g_hooks) {
            if (hook.point != point || hook.role != t_role || hook.done) continue;
            if (hook.hold != nullptr) {
                hook.done = true;
                hold = hook.hold;
            } else {
                events.push_back(hook.event);
            }
        }
    }
    for (const std::string& event : events) g_events->Note(event);
    if (hold != nullptr) hold->Arrive();
}

namespace {

// A thread of a scenario in its role; joined when the scenario ends, once its holds are released.
class RoleThread {
public:
    RoleThread(std::string role, std::function<void()> body)
        : thread_([role = std::move(role), body = std::move(body)] {
              t_role = role;
              body();
              g_events->Note(role + " returned");
          }) {}
    ~RoleThread() { thread_.join(); }
    RoleThread(const RoleThread&) = delete;
    RoleThread& operator=(const RoleThread&) = delete;

private:
    std::thread thread_;
};

// Steps that host functions run on the threads of one role, each once: the log callback named
// `where` ("A", "B", "C"), or the sample function ("sample").
class HostSteps {
public:
    void Add(std::string where, std::string role, std::function<void()> step) {
        std::lock_guard lock(mutex_);
        steps_.push_back({std::move(where), std::move(role), std::move(step)});
    }
    void Run(const std::string& where) {
        std::function<void()> step;
        {
            std::lock_guard lock(mutex_);
            for (Step& candidate : steps_) {
                if (candidate.done || candidate.where != where || candidate.role != t_role) continue;
                candidate.done = true;
                step = candidate.step;
                break;
            }
        }
        if (step) step();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        steps_.clear();
    }

private:
    struct Step {
        std::string where, role;
        std::function<void()> step;
        bool done = false;
    };
    std::mutex mutex_;
    std::vector<Step> steps_;
};
HostSteps g_steps;

// Log callbacks by name: each journals "<name>: <line>" and runs its step.
template <char kName>
void NamedLog(const char* line) {
    const std::string name(1, kName);
    TheJournal().AddCall(name + ": " + line);
    g_steps.Run(name);
    g_events->Note(t_role + " left " + name);
}
constexpr LogCallback LogA = NamedLog<'A'>;
constexpr LogCallback LogB = NamedLog<'B'>;
constexpr LogCallback LogC = NamedLog<'C'>;

void OnSample(float, float, float) {
    g_events->Note(t_role + " sampled");
    g_steps.Run("sample");
    g_events->Note(t_role + " left the sample function");
}

class GatePoints : public vsn::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_events = &events_;
        t_role = "test";
    }
    void TearDown() override {
        ::LoggerSetCallback(nullptr);
        {
            std::lock_guard lock(g_hooksMutex);
            g_hooks.clear();
        }
        g_steps.Clear();
        if (enabled_) service().sensor(0).SetEventSink(nullptr);
        HostTest::TearDown();
        g_events = nullptr;
        t_role.clear();
    }

    // Set up and enabled through the exports, lines to the journal.
    void Enabled() {
        service().AddSensor({});
        ASSERT_EQ(::HostInit(), 1);
        ASSERT_EQ(::HostSetupAccelerometer(OnSample), 1);
        ::HostEnableSensor(1, 1);
        enabled_ = true;
        ASSERT_NE(service().sensor(0).sink(), nullptr);
    }
    // Reports are made on the test thread, before the platform threads start.
    vsn::testing::FakeDataReport& Report() { return service().MakeReport(0.5, -0.25, 1.0, false); }
    void Deliver(vsn::testing::FakeDataReport& report) { service().sensor(0).DeliverData(&report); }
    // Lines of callback `name` since the journal was last cleared.
    std::vector<std::string> LinesOf(char name) {
        std::vector<std::string> lines;
        for (const std::string& call : TheJournal().Calls())
            if (call.size() > 2 && call[0] == name && call[1] == ':') lines.push_back(call.substr(3));
        return lines;
    }

    Events events_;
    bool enabled_ = false;
};

// A second replacement cannot change the phase while the first holds the change; it waits until
// the first is done, and its callback is the one left.
TEST_F(GatePoints, ReplacementsChangeThePhaseOneAtATime) {
    Deadline deadline(kTimeLimit, "replacing while another replacement holds the phase change");
    ::LoggerSetCallback(LogA);
    Rendezvous holdFirst;
    AddHook({.point = Point::PhaseChangeHeld, .role = "first", .hold = &holdFirst});
    AddHook({.point = Point::PhaseChangeHeld, .role = "second", .event = "second holds the phase change"});
    AddHook({.point = Point::PhaseChangeWaits, .role = "second", .event = "second waits for the phase change"});
    {
        RoleThread first("first", [] { ::LoggerSetCallback(LogB); });
        ASSERT_TRUE(holdFirst.WaitForArrival(kArrivalLimit));
        RoleThread second("second", [] { ::LoggerSetCallback(LogC); });
        const std::string seen =
            events_.First({"second holds the phase change", "second waits for the phase change", "second returned"});
        EXPECT_EQ(seen, "second waits for the phase change");
        holdFirst.Release();
    }
    TheJournal().Clear();
    ::HostEnableSensor(2, 1);
    EXPECT_EQ(LinesOf('C').size(), 2u);
    EXPECT_TRUE(LinesOf('A').empty() && LinesOf('B').empty());
}

// A line in callback A is held on one thread. The first replacement comes from inside A on another
// thread (it does not wait for itself) and waits for the held line; a second, meanwhile, finds the
// phase it would move into still holding that line and waits for it to drain, giving the phase
// change up while it waits. Each returns only once the callback it replaced has stopped on the
// line's thread.
TEST_F(GatePoints, ReplacementsFromInsideAndOutsideTheCallbackWaitForTheHeldLine) {
    Deadline deadline(kTimeLimit, "replacing the log callback around a held line");
    ::LoggerSetCallback(LogA);
    Rendezvous holdLine;
    g_steps.Add("A", "line", [&] { holdLine.Arrive(); });
    bool lineInAWhenFirstReturned = true;
    g_steps.Add("A", "first", [&] {
        ::LoggerSetCallback(LogB);
        lineInAWhenFirstReturned = !events_.Has("line left A");
        g_events->Note("first replaced A");
    });
    AddHook({.point = Point::ReplaceWaits, .role = "first", .event = "first waits"});
    AddHook({.point = Point::PhaseChangeWaits, .role = "second", .event = "second waits"});
    bool lineInAWhenSecondReturned = true;
    {
        RoleThread line("line", [] { ::HostEnableSensor(2, 1); });
        ASSERT_TRUE(holdLine.WaitForArrival(kArrivalLimit));
        RoleThread first("first", [] { ::HostEnableSensor(3, 1); });  // its first line, in A, replaces A
        EXPECT_EQ(events_.First({"first waits", "first replaced A"}), "first waits");
        RoleThread second("second", [&] {
            ::LoggerSetCallback(LogC);
            lineInAWhenSecondReturned = !events_.Has("line left A");
        });
        EXPECT_EQ(events_.First({"second waits", "second returned"}), "second waits");
        holdLine.Release();
    }
    EXPECT_FALSE(lineInAWhenFirstReturned) << "the first replacement returned while A ran on the line's thread";
    EXPECT_FALSE(lineInAWhenSecondReturned) << "the second replacement returned while A ran on the line's thread";
    TheJournal().Clear();
    ::HostEnableSensor(2, 1);
    EXPECT_EQ(LinesOf('C').size(), 2u);
}

// A platform thread that has already delivered samples disables the sensor from inside the sample
// function while another platform thread is held inside it: the disable waits for the held call
// (its own thread's count is back to its one call).
TEST_F(GatePoints, DisableFromASampleWaitsForTheSampleHeldOnAnotherThread) {
    Deadline deadline(kTimeLimit, "disabling from a sample while another sample is held");
    ASSERT_NO_FATAL_FAILURE(Enabled());
    Rendezvous holdSample;
    g_steps.Add("sample", "held", [&] { holdSample.Arrive(); });
    AddHook({.point = Point::DisableWaits, .role = "disabling", .event = "the disable waits"});
    bool heldInsideWhenDisableReturned = true;
    vsn::testing::FakeDataReport& disablingReport = Report();
    vsn::testing::FakeDataReport& heldReport = Report();
    {
        RoleThread disabling("disabling", [&] {
            Deliver(disablingReport);
            Deliver(disablingReport);
            holdSample.WaitForArrival(kArrivalLimit);
            g_steps.Add("sample", "disabling", [&] {
                ::HostEnableSensor(1, 0);
                heldInsideWhenDisableReturned = !events_.Has("held left the sample function");
            });
            Deliver(disablingReport);
        });
        RoleThread held("held", [&] { Deliver(heldReport); });
        ASSERT_TRUE(holdSample.WaitForArrival(kArrivalLimit));
        EXPECT_EQ(events_.First({"the disable waits", "disabling returned"}), "the disable waits");
        holdSample.Release();
    }
    EXPECT_FALSE(heldInsideWhenDisableReturned) << "the disable returned while a sample was held on another thread";
    EXPECT_EQ(service().sensor(0).sink(), nullptr);
}

// A disable whose detach throws still waits for the sample function held on another thread, on
// its way out to the export's guard.
TEST_F(GatePoints, ADisableWhoseDetachThrowsStillWaitsForTheSampleHeldOnAnotherThread) {
    Deadline deadline(kTimeLimit, "disabling with a throwing detach while a sample is held");
    ASSERT_NO_FATAL_FAILURE(Enabled());
    Rendezvous holdSample;
    g_steps.Add("sample", "held", [&] { holdSample.Arrive(); });
    service().script().OnCall(
        "sensor1.SetEventSink(null)", [] { throw std::runtime_error("thrown by the platform"); }, 1);
    AddHook({.point = Point::DisableWaits, .role = "disabling", .event = "the disable waits"});
    vsn::testing::FakeDataReport& heldReport = Report();
    bool heldInsideWhenDisableReturned = true;
    {
        RoleThread held("held", [&] { Deliver(heldReport); });
        ASSERT_TRUE(holdSample.WaitForArrival(kArrivalLimit));
        RoleThread disabling("disabling", [&] {
            ::HostEnableSensor(1, 0);
            heldInsideWhenDisableReturned = !events_.Has("held left the sample function");
        });
        EXPECT_EQ(events_.First({"the disable waits", "disabling returned"}), "the disable waits");
        holdSample.Release();
    }
    EXPECT_FALSE(heldInsideWhenDisableReturned) << "the disable returned while a sample was held on another thread";
}

// A request made while the applying thread's SetEventSink throws is applied all the same: the
// exception counts as a failure of that call, and reaches the export's guard once the last
// request is applied. The other thread's call finds the turn taken and returns at once.
struct ThrowWhileAnotherAsks {
    const char* name;
    const char* throwingCall;
    int nth;                // of that call, counting the enable that set the row up
    std::int32_t throwing;  // the applying call's enable
    std::int32_t other;     // the call made meanwhile, the last request
};
void PrintTo(const ThrowWhileAnotherAsks& row, std::ostream* out) { *out << row.name; }

class ThrowingPlatformCall : public GatePoints, public ::testing::WithParamInterface<ThrowWhileAnotherAsks> {};

TEST_P(ThrowingPlatformCall, LeavesTheLastRequestApplied) {
    const ThrowWhileAnotherAsks& row = GetParam();
    Deadline deadline(kTimeLimit, std::string("asking while the platform throws: ") + row.name);
    ASSERT_NO_FATAL_FAILURE(Enabled());
    service().script().OnCall(
        row.throwingCall,
        [other = row.other] {
            std::thread([other] { ::HostEnableSensor(1, other); }).join();
            throw std::runtime_error("thrown by the platform");
        },
        row.nth);
    ::HostEnableSensor(1, row.throwing);
    EXPECT_EQ(service().sensor(0).sink() != nullptr, row.other != 0);
    Deliver(Report());
    EXPECT_EQ(events_.Has("test sampled"), row.other != 0) << "the gate disagrees with the attachment";
    const std::vector<std::string> lines = TheJournal().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "HostEnableSensor Cannot complete: unexpected error"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ThrowingPlatformCall,
    ::testing::Values(ThrowWhileAnotherAsks{"EnableDuringAThrowingDetach", "sensor1.SetEventSink(null)", 1, 0, 1},
                      ThrowWhileAnotherAsks{"DisableDuringAThrowingRepeatEnable", "sensor1.SetEventSink(sink)", 2, 1,
                                            0}),
    [](const ::testing::TestParamInfo<ThrowWhileAnotherAsks>& info) { return std::string(info.param.name); });

// A replacement waits for a line in callback A. From inside A that line replaces the callback
// itself, moving back into the phase the first replacement left, where only its own, covered,
// call is then left. Once its replacement has returned, A goes on running on the line's thread,
// no longer covered: the first replacement, held at its wait meanwhile so that it does not look
// while the line is covered, must go on waiting for it.
TEST_F(GatePoints, AReplacementWaitsForALineThatReplacedTheCallbackFromInsideIt) {
    Deadline deadline(kTimeLimit, "replacing around a line that replaces from inside the callback");
    ::LoggerSetCallback(LogA);
    Rendezvous holdLineBefore;
    Rendezvous holdLineAfter;
    Rendezvous holdFirst;
    g_steps.Add("A", "line", [&] {
        holdLineBefore.Arrive();
        ::LoggerSetCallback(LogC);
        holdLineAfter.Arrive();
    });
    AddHook({.point = Point::ReplaceWaits, .role = "first", .hold = &holdFirst});
    AddHook({.point = Point::ReplaceWaits, .role = "first", .event = "first waits"});
    bool aRunningWhenFirstReturned = true;
    {
        RoleThread line("line", [] { ::HostEnableSensor(2, 1); });
        ASSERT_TRUE(holdLineBefore.WaitForArrival(kArrivalLimit));
        RoleThread first("first", [&] {
            ::LoggerSetCallback(LogB);
            aRunningWhenFirstReturned = !events_.Has("line left A");
        });
        ASSERT_TRUE(holdFirst.WaitForArrival(kArrivalLimit));
        holdLineBefore.Release();
        ASSERT_TRUE(holdLineAfter.WaitForArrival(kArrivalLimit));
        events_.Forget("first waits");
        holdFirst.Release();
        EXPECT_EQ(events_.First({"first waits", "first returned"}), "first waits");
        holdLineAfter.Release();
    }
    EXPECT_FALSE(aRunningWhenFirstReturned) << "the first replacement returned while A ran on the line's thread";
}

// A line under way while another thread empties the slot, held at each point between the line's
// first look at the slot and its call: it is dropped, or delivered to the callback it took, and
// never handed to null; the replacement waits for it once it is counted.
struct LinePoint {
    Point point;
    const char* name;
    bool delivered;  // to A, the callback it found
    bool waitedFor;  // by the replacement
};
void PrintTo(const LinePoint& at, std::ostream* out) { *out << at.name; }

class LineHeld : public GatePoints, public ::testing::WithParamInterface<LinePoint> {};

TEST_P(LineHeld, IsDroppedOrDeliveredToTheOldCallbackNeverToNull) {
    const LinePoint& at = GetParam();
    Deadline deadline(kTimeLimit, std::string("emptying the slot with a line held at ") + at.name);
    ::LoggerSetCallback(LogA);
    Rendezvous holdLine;
    AddHook({.point = at.point, .role = "line", .hold = &holdLine});
    AddHook({.point = Point::ReplaceWaits, .role = "emptying", .event = "emptying waits"});
    bool aRunningWhenEmptied = false;
    {
        RoleThread line("line", [] { ::HostEnableSensor(2, 1); });
        ASSERT_TRUE(holdLine.WaitForArrival(kArrivalLimit));
        RoleThread emptying("emptying", [&] {
            ::LoggerSetCallback(nullptr);
            aRunningWhenEmptied = at.delivered && !events_.Has("line left A");
        });
        EXPECT_EQ(events_.First({"emptying waits", "emptying returned"}),
                  at.waitedFor ? "emptying waits" : "emptying returned");
        holdLine.Release();
    }
    EXPECT_FALSE(aRunningWhenEmptied) << "the slot was emptied while A ran on the line's thread";
    const std::vector<std::string> lines = LinesOf('A');
    if (at.delivered) {
        EXPECT_EQ(lines, std::vector<std::string>{"HostEnableSensor(2, 1)"});
    } else {
        EXPECT_TRUE(lines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Points, LineHeld,
                         ::testing::Values(LinePoint{Point::LineSawCallback, "LineSawCallback", false, false},
                                           LinePoint{Point::LineEntered, "LineEntered", false, true},
                                           LinePoint{Point::LineTookCallback, "LineTookCallback", true, true}),
                         [](const ::testing::TestParamInfo<LinePoint>& info) { return std::string(info.param.name); });

}  // namespace
