// What the demo's host thread waits for: a line of receiver requests from standard input, the
// end of that input, Ctrl-C (at the prompt, or on Windows at the console), the sample limit
// reached on the sensor's thread, the scenario's sensor due to leave, the time limit, or (for a
// receiver in a process of its own) the host gone.
//
// Threads: Push*, InputClosed, Interrupt, SampleLimitReached, LeaveDue and HostGone from any
// thread; Next on the host thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "demo/host/console.h"

namespace vsn::demo {

class DemoEvents {
public:
    using Clock = std::chrono::steady_clock;

    struct Event {
        enum class Kind { Line, InputClosed, Interrupt, SampleLimit, Leave, TimeLimit, HostGone };
        Kind kind;
        std::string line;  // for Line; for HostGone, why
    };

    void PushLine(std::string line);
    void InputClosed();
    void Interrupt();
    void SampleLimitReached();
    void LeaveDue();
    // The receiver of --connect has lost its host, for `why`.
    void HostGone(std::string why);

    // The next event, in the order they came (the sample limit first of all, then an interrupt,
    // then the leave, then the host gone);
    // TimeLimit when `deadline` passes with nothing else. A leave is returned once. Without
    // `input`, lines and the end of input wait for a later call (during a `wait`, or once the
    // end of input has been seen).
    Event Next(std::optional<Clock::time_point> deadline, bool input = true);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool inputClosed_ = false;
    bool interrupted_ = false;
    bool sampleLimit_ = false;
    bool leaveDue_ = false;
    std::optional<std::string> hostGone_;
};

// Reads standard input line by line on a thread of its own and pushes each line, then
// InputClosed at its end. The thread is left to run out with the process: a blocked read
// cannot be called off, and it touches nothing but `events`, which it shares.
void ReadCommandsInBackground(std::shared_ptr<DemoEvents> events);

// The same for the live view's prompt, from the keys of a KeyInput (terminal.h), the console
// editing the line as it is typed: Enter pushes it; Backspace takes a character back; Ctrl-U
// drops the line; Ctrl-D on an empty line is the end of input; Ctrl-C interrupts; other control
// keys and escape sequences (arrow keys) are passed over. `console` must live as long as the
// process.
void ReadKeysInBackground(std::shared_ptr<DemoEvents> events, Console& console);

}  // namespace vsn::demo
