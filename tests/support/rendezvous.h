// Holds threads at a point until the test lets them go: the held thread calls Arrive, the
// test waits for it with WaitForArrival, does what it needs while the thread is held, and
// calls Release. Release it before it goes out of scope.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vsn::testing {

class Rendezvous {
public:
    // Counts the arrival and blocks until Release; once released, returns at once.
    void Arrive();
    // Whether a thread has arrived, waiting up to `limit` for one.
    bool WaitForArrival(std::chrono::milliseconds limit);
    // Lets every held thread and every later arrival through.
    void Release();
    int arrivals() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool released_ = false;
};

}  // namespace vsn::testing
