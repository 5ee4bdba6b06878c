/*
 * Arrive announces a thread and holds it until Release, while WaitForArrival lets the test wait
 * for the first one, up to a limit.
 */
#include "support/rendezvous.h"

namespace vsn::testing {

void Rendezvous::Arrive() {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    // Both kinds of waiter share this condition variable, so all are woken.
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
}

bool Rendezvous::WaitForArrival(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return arrivals_ > 0; });
}

void Rendezvous::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

int Rendezvous::arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
}

}  // namespace vsn::testing
