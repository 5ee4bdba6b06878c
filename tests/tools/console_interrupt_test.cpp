// The hand-off from the console's control handler, which the system calls on a thread of its
// own, to the demo's run: Ctrl-C asks the run to end and returns, a close is held until the run
// has finished, and nothing reaches a run that has gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "demo/host/demo_events.h"
#include "demo/host/terminal.h"
#include "support/deadline.h"

namespace vsn::demo {
namespace {

using Event = ConsoleInterrupt::Event;
using vsn::testing::kArrivalLimit;

TEST(ConsoleInterrupt, WithNoRunInPlaceLeavesEveryEventToTheSystemsDefault) {
    EXPECT_FALSE(ConsoleInterrupt::Deliver(Event::Interrupt));
    EXPECT_FALSE(ConsoleInterrupt::Deliver(Event::Close));
    std::atomic<int> calls{0};
    std::optional<ConsoleInterrupt> run;
    run.emplace([&] { ++calls; });
    run.reset();  // the run has finished
    EXPECT_FALSE(ConsoleInterrupt::Deliver(Event::Interrupt));
    EXPECT_FALSE(ConsoleInterrupt::Deliver(Event::Close));
    EXPECT_EQ(calls, 0);
}

TEST(ConsoleInterrupt, CtrlCEndsTheRunAsQuitDoesAndReturnsAtOnce) {
    const auto events = std::make_shared<DemoEvents>();
    const ConsoleInterrupt run([events] { events->Interrupt(); });
    // From another thread, as the system calls the handler; the run is still in place meanwhile.
    bool handled = false;
    std::thread([&] { handled = ConsoleInterrupt::Deliver(Event::Interrupt); }).join();
    EXPECT_TRUE(handled);
    EXPECT_EQ(events->Next(std::nullopt).kind, DemoEvents::Event::Kind::Interrupt);
    EXPECT_TRUE(ConsoleInterrupt::Deliver(Event::Interrupt));  // a second Ctrl-C: the same request
}

TEST(ConsoleInterrupt, CloseAsksTheRunToEndAndHoldsTheProcessUntilTheRunHasFinished) {
    const vsn::testing::Deadline deadline(vsn::testing::kScenarioTimeLimit, "holding a close");
    const auto events = std::make_shared<DemoEvents>();
    std::optional<ConsoleInterrupt> run;
    run.emplace([events] { events->Interrupt(); });
    std::atomic<bool> returned{false}, handled{false};
    std::thread handler([&] {
        handled = ConsoleInterrupt::Deliver(Event::Close);
        returned = true;
    });
    // The run hears of it while the handler still waits, as it does until the run has gone.
    const DemoEvents::Event heard = events->Next(DemoEvents::Clock::now() + kArrivalLimit);
    EXPECT_EQ(heard.kind, DemoEvents::Event::Kind::Interrupt);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned);
    run.reset();
    handler.join();
    EXPECT_TRUE(handled);
}

TEST(ConsoleInterrupt, NoHandlerCallIsUnderWayOnceTheRunHasGone) {
    // Handler threads deliver while the run goes; every call of its interrupt happens before its
    // destructor has returned, never after.
    const vsn::testing::Deadline deadline(vsn::testing::kScenarioTimeLimit, "delivering while the run goes");
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> gone{false};
        std::atomic<int> late{0};
        std::atomic<int> calls{0};
        std::optional<ConsoleInterrupt> run;
        run.emplace([&] {
            if (gone) ++late;
            ++calls;
        });
        std::atomic<bool> stop{false};
        std::vector<std::thread> handlers;
        for (int index = 0; index < 3; ++index) {
            handlers.emplace_back([&] {
                while (!stop) ConsoleInterrupt::Deliver(Event::Interrupt);
            });
        }
        while (calls < 3) std::this_thread::yield();
        run.reset();
        gone = true;
        stop = true;
        for (std::thread& handler : handlers) handler.join();
        EXPECT_EQ(late, 0) << "round " << round;
    }
}

}  // namespace
}  // namespace vsn::demo
