#include "host/delivery_gate.h"

namespace vsn {

bool DeliveryGate::EnterAfterAll(std::uint64_t before) const noexcept {
    if ((before & gate::kListed) != 0) return false;  // closed
    before = gate::ListThread();
    return before != 0 && Enter(before);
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
    // The close came before (Ask): after the barrier, a pass that found the gate open is in its
    // thread's count, and every later pass finds it closed. Later rounds need no barrier: a count
    // read late only makes the waiter look once more.
    gate::ProcessWideBarrier();
    for (int round = 0;; gate::Pause(round)) {
        // Only a later enable opens the gate after a disable's Ask.
        if ((word_.load() & kOpen) != 0) return;
        if (gate::ListedDeliveryPasses() <= gate::g_exemptDeliveryPasses.load()) return;
        VSN_GATE_POINT(DisableWaits);
    }
}

}  // namespace vsn
