// A time limit for a test scenario that could hang (a deadlock between the library and a host
// function, a wait that never ends): a watcher thread ends the process once the limit has passed,
// after saying what the scenario was doing, since a hung thread can be neither joined nor
// abandoned safely. Ending the Deadline before the limit stops the watcher.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vsn::testing {

// Generous limits against a hang, which a slow, loaded machine under valgrind stays far below:
// for a threaded scenario as a whole, and for a thread's arrival at a point the test waits for.
inline constexpr std::chrono::milliseconds kScenarioTimeLimit{60000};
inline constexpr std::chrono::milliseconds kArrivalLimit{30000};

class Deadline {
public:
    // `details`, when given, writes more about the state of the run (on the watcher thread, while
    // the scenario's threads may still be running).
    Deadline(std::chrono::milliseconds limit, std::string doing, std::function<void(std::FILE*)> details = {})
        : doing_(std::move(doing)), details_(std::move(details)) {
        watcher_ = std::thread([this, limit] { Watch(limit); });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // What the scenario is doing from now on, for the report on a timeout.
    void Doing(std::string doing) {
        std::lock_guard lock(mutex_);
        doing_ = std::move(doing);
    }

private:
    void Watch(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return ended_; })) return;
        std::fflush(stdout);
        std::fprintf(stderr, "\nFAILED: hung: still %s after %lld ms; ending the process\n", doing_.c_str(),
                     static_cast<long long>(limit.count()));
        if (details_) details_(stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::string doing_;
    std::function<void(std::FILE*)> details_;
    std::thread watcher_;
};

}  // namespace vsn::testing
