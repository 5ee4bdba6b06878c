#include "log/call_gate.h"

#include <chrono>
#include <thread>

namespace vsn {
namespace call_gate {

#ifdef _WIN32
ThreadNumber t_deliveryPasses;
ThreadNumber t_linePasses;
ThreadNumber t_exemptDeliveryPasses;
ThreadNumber t_exemptLinePasses;
#endif

std::atomic<std::uint64_t> g_exemptDeliveryPasses{0};
std::atomic<std::uint64_t> g_exemptLinePasses{0};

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

using call_gate::g_exemptDeliveryPasses;
using call_gate::g_exemptLinePasses;

// Covers what the thread's passes hold beyond what outer Exemptions cover. Lines count per phase
// in halves of one number; a thread's covered passes never exceed its passes in either half, so
// the halves subtract without a borrow.
Exemption::Exemption() noexcept
    : deliveryPasses_(call_gate::t_deliveryPasses.get() - call_gate::t_exemptDeliveryPasses.get()),
      linePasses_(call_gate::t_linePasses.get() - call_gate::t_exemptLinePasses.get()) {
    // A call from a thread in no pass, the usual case, covers nothing.
    if (deliveryPasses_ != 0) {
        call_gate::t_exemptDeliveryPasses.add(deliveryPasses_);
        g_exemptDeliveryPasses.fetch_add(deliveryPasses_);
    }
    if (linePasses_ != 0) {
        call_gate::t_exemptLinePasses.add(linePasses_);
        g_exemptLinePasses.fetch_add(linePasses_);
    }
}

Exemption::~Exemption() {
    if (deliveryPasses_ != 0) {
        g_exemptDeliveryPasses.fetch_sub(deliveryPasses_);
        call_gate::t_exemptDeliveryPasses.add(0 - deliveryPasses_);
    }
    if (linePasses_ != 0) {
        g_exemptLinePasses.fetch_sub(linePasses_);
        call_gate::t_exemptLinePasses.add(0 - linePasses_);
    }
}

bool DeliveryGate::Ask(bool enable, Request& request) noexcept {
    std::uint64_t word = word_.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    do {
        const std::uint64_t number = (word + (std::uint64_t{1} << kNumberShift)) & kNumber;
        next = (word & ~(kNumber | kEnable)) | number | kApplying;
        next = enable ? next | kEnable : next & ~kOpen;
    } while (!word_.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    request = LatestIn(next);
    return (word & kApplying) == 0;
}

bool DeliveryGate::OpenFor(const Request& request, bool& wasOpen) noexcept {
    std::uint64_t word = word_.load(std::memory_order_relaxed);
    do {
        if (LatestIn(word).number != request.number) return false;
        wasOpen = (word & kOpen) != 0;
    } while (!word_.compare_exchange_weak(word, word | kOpen, std::memory_order_acq_rel, std::memory_order_relaxed));
    return true;
}

void DeliveryGate::UndoOpen(bool wasOpen) noexcept {
    std::uint64_t word = word_.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    do {
        // A later disable has closed it; a later enable is applied next, from the gate as it was.
        if ((word & kEnable) == 0) return;
        next = wasOpen ? word | kOpen : word & ~kOpen;
    } while (!word_.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

bool DeliveryGate::FinishOrNext(Request& request) noexcept {
    std::uint64_t word = word_.load(std::memory_order_relaxed);
    do {
        if (LatestIn(word).number != request.number) {
            request = LatestIn(word);
            return false;
        }
    } while (
        !word_.compare_exchange_weak(word, word & ~kApplying, std::memory_order_acq_rel, std::memory_order_relaxed));
    return true;
}

void DeliveryGate::WaitForCallsInProgress() const noexcept {
    for (int round = 0;; call_gate::Pause(round)) {
        const std::uint64_t word = word_.load();
        // Only a later enable opens the gate after a disable's Ask.
        if ((word & kOpen) != 0 || (word & kPasses) <= g_exemptDeliveryPasses.load()) return;
        VSN_GATE_POINT(DisableWaits);
    }
}

bool ReplacingGate::OnlyExemptIn(std::uint64_t one) const noexcept {
    const std::uint64_t calls = CallsCounting(word_.load(), one);
    return calls <= CallsCounting(g_exemptLinePasses.load(), one);
}

std::uint64_t ReplacingGate::NewPhase(void* context, Apply apply) noexcept {
    for (int round = 0;; call_gate::Pause(round)) {
        if (phaseChange_.test_and_set(std::memory_order_acquire)) {
            VSN_GATE_POINT(PhaseChangeWaits);
            continue;
        }
        VSN_GATE_POINT(PhaseChangeHeld);
        std::uint64_t word = word_.load(std::memory_order_acquire);
        const std::uint64_t current = OneCall(word);
        // The phase moved into may still count calls from before the last change, whose waiter
        // is waiting for them; new calls there would keep it waiting. Nobody enters that phase
        // meanwhile, so it only drains. Not waited for with the flag set: a call still in
        // progress may itself want to change the phase.
        if (!OnlyExemptIn(OneCall(word ^ kPhase))) {
            phaseChange_.clear(std::memory_order_release);
            VSN_GATE_POINT(PhaseChangeWaits);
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

void ReplacingGate::WaitForPhase(std::uint64_t left) const noexcept {
    for (int round = 0;; call_gate::Pause(round)) {
        if (OnlyExemptIn(left)) return;
        VSN_GATE_POINT(ReplaceWaits);
    }
}

}  // namespace vsn
