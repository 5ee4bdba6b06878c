#include "log/line_gate.h"

namespace vsn {

bool LineGate::OnlyExemptIn(std::uint64_t one) const noexcept {
    const std::uint64_t calls = CallsCounting(word_.load(), one);
    return calls <= CallsCounting(gate::g_exemptLinePasses.load(), one);
}

std::uint64_t LineGate::NewPhase(void* context, Apply apply) noexcept {
    for (int round = 0;; gate::Pause(round)) {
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

void LineGate::WaitForPhase(std::uint64_t left) const noexcept {
    for (int round = 0;; gate::Pause(round)) {
        if (OnlyExemptIn(left)) return;
        VSN_GATE_POINT(ReplaceWaits);
    }
}

}  // namespace vsn
