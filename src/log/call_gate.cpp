#include "log/call_gate.h"

#include <chrono>
#include <thread>

namespace vsn {
namespace call_gate {

#ifdef _WIN32
ThreadNumber t_deliveryPasses;
ThreadNumber t_linePasses;
#endif

// A yield at first, since calls through a gate are short, then a sleep, so that a long one costs
// the waiter no processor time.
void Pause(int& round) noexcept {
    if (round < 64) {
        ++round;
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace call_gate

std::uint64_t ReplacingGate::NewPhase(void* context, Apply apply) noexcept {
    for (int round = 0;; call_gate::Pause(round)) {
        if (phaseChange_.test_and_set(std::memory_order_acquire)) continue;
        std::uint64_t word = word_.load(std::memory_order_acquire);
        const std::uint64_t current = OneCall(word);
        const std::uint64_t next = OneCall(word ^ kPhase);
        // The phase moved into may still count calls from before the last change, whose waiter
        // is waiting for them; new calls there would keep it waiting. Nobody enters that phase
        // meanwhile, so it only drains. Not waited for with the flag set: a call still in
        // progress may itself want to change the phase.
        if (CallsCounting(word, next) > OwnCalls(next)) {
            phaseChange_.clear(std::memory_order_release);
            continue;
        }
        apply(context);
        // Released: a call that enters the new phase sees what `apply` changed.
        while (
            !word_.compare_exchange_weak(word, word ^ kPhase, std::memory_order_acq_rel, std::memory_order_acquire)) {}
        phaseChange_.clear(std::memory_order_release);
        return current;
    }
}

}  // namespace vsn
