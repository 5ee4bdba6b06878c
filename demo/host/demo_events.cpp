/*
 * Gathers signals from several threads and hands them to one waiting thread, an event at a time.
 * The setters change their state under mutex_ and then notify; Next sleeps until something is
 * ready and picks by a fixed priority. Lines and the leave are used up when returned, while the
 * other states stay set and are reported again by later calls. Two detached readers feed it, one
 * with whole lines, the other key by key through the console.
 */
#include "demo/host/demo_events.h"

#include <iostream>
#include <thread>

#include "demo/host/terminal.h"

namespace vsn::demo {

void DemoEvents::PushLine(std::string line) {
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Notified with the lock released, so the woken thread can take it at once.
    changed_.notify_all();
}

void DemoEvents::InputClosed() {
    {
        std::lock_guard lock(mutex_);
        inputClosed_ = true;
    }
    changed_.notify_all();
}

void DemoEvents::Interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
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

void DemoEvents::HostGone(std::string why) {
    {
        std::lock_guard lock(mutex_);
        // The first reason stands: a connection that closes after the host's stop message does not
        // replace it.
        if (!hostGone_) hostGone_ = std::move(why);
    }
    changed_.notify_all();
}

DemoEvents::Event DemoEvents::Next(std::optional<Clock::time_point> deadline, bool input) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] {
        return sampleLimit_ || interrupted_ || leaveDue_ || hostGone_ || (input && (!lines_.empty() || inputClosed_));
    };
    if (deadline) {
        // The predicate has the last word, so an event that is already there is returned even when
        // the deadline has passed.
        if (!changed_.wait_until(lock, *deadline, ready)) return {Event::Kind::TimeLimit, {}};
    } else {
        changed_.wait(lock, ready);
    }
    if (sampleLimit_) return {Event::Kind::SampleLimit, {}};
    if (interrupted_) return {Event::Kind::Interrupt, {}};
    if (leaveDue_) {
        leaveDue_ = false;
        return {Event::Kind::Leave, {}};
    }
    if (hostGone_) return {Event::Kind::HostGone, *hostGone_};
    // Only input can have made `ready` true by now, so `input` needs no second test. Lines go
    // before the closing, so that those queued ahead of it are still obeyed.
    if (!lines_.empty()) {
        Event event{Event::Kind::Line, std::move(lines_.front())};
        lines_.pop_front();
        return event;
    }
    return {Event::Kind::InputClosed, {}};
}

void ReadCommandsInBackground(std::shared_ptr<DemoEvents> events) {
    std::thread([events] {
        std::string line;
        while (std::getline(std::cin, line)) events->PushLine(line);
        events->InputClosed();
    }).detach();
}

namespace {

constexpr int kCtrlC = 0x03, kCtrlD = 0x04, kBackspace = 0x08, kCtrlU = 0x15, kEscape = 0x1B, kDelete = 0x7F;

// Passes over the rest of an escape sequence: ESC [ ... or ESC O ..., up to its final byte.
void SkipEscape() {
    const int kind = ReadKey();
    if (kind != '[' && kind != 'O') return;
    // The up arrow, ESC [ A, ends at A (0x41); in ESC [ 3 ~ the 3 (0x33) is passed over and ~
    // (0x7E) ends it.
    for (int key = ReadKey(); key >= 0; key = ReadKey()) {
        if (key >= 0x40 && key <= 0x7E) return;
    }
}

}  // namespace

void ReadKeysInBackground(std::shared_ptr<DemoEvents> events, Console& console) {
    std::thread([events, &console] {
        for (int key = ReadKey(); key >= 0; key = ReadKey()) {
            if (key == '\r' || key == '\n') {
                // TakeTyped shows the line before it is pushed, so the command's own output comes
                // below it.
                events->PushLine(console.TakeTyped());
            } else if (key == kBackspace || key == kDelete) {
                console.EraseTyped();
            } else if (key == kCtrlU) {
                console.DropTyped();
            } else if (key == kCtrlC) {
                events->Interrupt();
            } else if (key == kCtrlD) {
                // Leaves the key loop for InputClosed below; with text at the prompt the key does
                // nothing.
                if (!console.HasTyped()) break;
            } else if (key == kEscape) {
                SkipEscape();
#ifdef _WIN32
            } else if (key == 0 || key == 0xE0) {
                ReadKey();  // a function or arrow key's second byte
#endif
            } else if (key >= 0x20) {
                // Bytes from 0x80 up come here too, so a UTF-8 character arrives over several
                // calls.
                console.TypeByte(static_cast<char>(key));
            }
        }
        events->InputClosed();
    }).detach();
}

}  // namespace vsn::demo
