/*
 * Passes events from several threads to one waiting thread: the setters change state under the
 * mutex, then notify, and Next sleeps until something is pending and picks by fixed priority.
 */
#include "demo/demo_events.h"

#include <iostream>
#include <thread>

namespace vsn::demo {

void DemoEvents::PushLine(std::string line) {
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    changed_.notify_all();
}

void DemoEvents::InputClosed() {
    {
        std::lock_guard lock(mutex_);
        inputClosed_ = true;
    }
    changed_.notify_all();
}

void DemoEvents::SampleLimitReached() {
    {
        std::lock_guard lock(mutex_);
        sampleLimit_ = true;
    }
    changed_.notify_all();
}

void DemoEvents::LeaveDue() {
    {
        std::lock_guard lock(mutex_);
        leaveDue_ = true;
    }
    changed_.notify_all();
}

DemoEvents::Event DemoEvents::Next(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return sampleLimit_ || leaveDue_ || !lines_.empty() || inputClosed_; };
    if (deadline) {
        // False only when nothing is pending at the deadline, so a waiting event wins even over a
        // deadline already past.
        if (!changed_.wait_until(lock, *deadline, ready)) return {Event::Kind::TimeLimit, {}};
    } else {
        changed_.wait(lock, ready);
    }
    // Never reset, so each later call returns SampleLimit again.
    if (sampleLimit_) return {Event::Kind::SampleLimit, {}};
    if (leaveDue_) {
        leaveDue_ = false;
        return {Event::Kind::Leave, {}};
    }
    if (!lines_.empty()) {
        Event event{Event::Kind::Line, std::move(lines_.front())};
        lines_.pop_front();
        return event;
    }
    // Reached only once the queue is empty, so lines pushed before the input closed come out
    // first.
    return {Event::Kind::InputClosed, {}};
}

void ReadCommandsInBackground(std::shared_ptr<DemoEvents> events) {
    // The copied shared_ptr keeps the events alive for the detached thread.
    std::thread([events] {
        std::string line;
        while (std::getline(std::cin, line)) events->PushLine(line);
        events->InputClosed();
    }).detach();
}

}  // namespace vsn::demo
