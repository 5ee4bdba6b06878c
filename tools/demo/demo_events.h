// What the demo's host thread waits for: a line of receiver requests from standard input, the
// end of that input, the sample limit reached on the sensor's thread, the scenario's sensor due
// to leave, or the time limit.
//
// Threads: Push*, InputClosed, SampleLimitReached and LeaveDue from any thread; Next on the host
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vsn::demo {

class DemoEvents {
public:
    using Clock = std::chrono::steady_clock;

    struct Event {
        enum class Kind { Line, InputClosed, SampleLimit, Leave, TimeLimit };
        Kind kind;
        std::string line;  // for Line
    };

    void PushLine(std::string line);
    void InputClosed();
    void SampleLimitReached();
    void LeaveDue();

    // The next event, in the order they came (the sample limit first of all, then the leave);
    // TimeLimit when `deadline` passes with nothing else. A leave is returned once.
    Event Next(std::optional<Clock::time_point> deadline);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool inputClosed_ = false;
    bool sampleLimit_ = false;
    bool leaveDue_ = false;
};

// Reads standard input line by line on a thread of its own and pushes each line, then
// InputClosed at its end. The thread is left to run out with the process: a blocked read
// cannot be called off, and it touches nothing but `events`, which it shares.
void ReadCommandsInBackground(std::shared_ptr<DemoEvents> events);

}  // namespace vsn::demo
