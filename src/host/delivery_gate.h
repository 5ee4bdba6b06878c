// DeliveryGate: the door of a record's sample function (see common/thread_passes.h for what the
// gates share). An enable opens it and a disable closes it, waiting for the calls in progress. It
// also orders the enables and disables of its record (Ask), so that the gate and the platform's
// attachment follow the last of them, whatever runs at once.
//
// A pass costs about what no gate costs: a plain store to the thread's own count, a load of the
// gate, and a plain store on the way out; no locked instruction, no system call. The waiter pays
// instead: a disable closes the gate, runs a process-wide barrier, which makes every count that
// any thread stored before it visible and lets no pass's later load see the gate still open, and
// then reads the counts of every thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/thread_passes.h"

namespace vsn {

// A thread's delivery passes are counted together for all gates: only the record's of the
// accelerometer, the one record the library keeps, is ever open (see SensorRecord).
class DeliveryGate {
public:
    class Pass;
    // A request to enable (attach and open) or disable (close and detach), numbered in the order
    // of the requests.
    struct Request {
        bool enable;
        std::uint32_t number;
    };

    constexpr DeliveryGate() noexcept = default;  // closed, with no request
    DeliveryGate(const DeliveryGate&) = delete;
    DeliveryGate& operator=(const DeliveryGate&) = delete;

    // Whether calls would pass now; a pass checks again as it enters.
    bool IsOpen() const noexcept { return (word_.load(std::memory_order_relaxed) & kOpen) != 0; }

    // The requests of HostEnableSensor. One thread at a time applies them to the platform, with
    // no lock held: Ask records `request` as the latest (a disable also closes the gate, so that
    // no sample function call begins from here on) and returns true when the caller is to apply
    // it, false when another thread is applying requests and will apply this one, or a later one,
    // before it stops.
    bool Ask(bool enable, Request& request) noexcept;
    // The applying thread's steps. OpenFor opens for `request`, an enable, if it is still the
    // latest (false if not), telling in `wasOpen` how the gate was before; an attach that fails
    // then calls UndoOpen, which puts it back so, unless a later disable has closed it.
    bool OpenFor(const Request& request, bool& wasOpen) noexcept;
    void UndoOpen(bool wasOpen) noexcept;
    // Ends the applying thread's turn if `request` is still the latest; false, with `request`
    // the latest, if not, to be applied next.
    bool FinishOrNext(Request& request) noexcept;

    // Returns once every call still in progress is covered by an Exemption, or once a later
    // enable has opened the gate again.
    void WaitForCallsInProgress() const noexcept;

private:
    // The word's fields: open | applying | the latest request: enable, number.
    static constexpr std::uint64_t kOpen = std::uint64_t{1} << 63;  // the sign, tested with kListed
    static constexpr std::uint64_t kApplying = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kEnable = std::uint64_t{1} << 61;
    static constexpr int kNumberShift = 32;
    static constexpr std::uint64_t kNumber = ((std::uint64_t{1} << 29) - 1) << kNumberShift;
    static_assert(kOpen == gate::kListed, "one sign test checks a pass's thread and the gate");

    static Request LatestIn(std::uint64_t word) noexcept {
        return {(word & kEnable) != 0, static_cast<std::uint32_t>((word & kNumber) >> kNumberShift)};
    }

    // A pass's way in when the fast one fails: a thread not yet listed is listed and tries again;
    // a closed gate turns the call away (false).
    [[gnu::cold, gnu::noinline]] bool EnterAfterAll(std::uint64_t before) const noexcept;
    // The thread's count up by one, and whether the gate is open to it; a closed gate puts the
    // count back.
    bool Enter(std::uint64_t before) const noexcept {
        std::atomic<std::uint64_t>& passes = gate::ThisThread().delivery;
        passes.store(before + 1, std::memory_order_relaxed);
        // Kept before the load by the compiler. A processor may still make the load before others
        // see the store; a waiter's process-wide barrier leaves no such pass unseen.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // Acquired: the pass sees what the enable that opened the gate wrote before. One test for
        // both: the thread is listed and the gate open.
        if (static_cast<std::int64_t>(before & word_.load(std::memory_order_acquire)) < 0) [[likely]]
            return true;
        passes.store(before, std::memory_order_relaxed);
        return false;
    }

    std::atomic<std::uint64_t> word_{0};
};

// A call of the host's sample function: counted in if the gate is open, counted out on every way
// out, an exception of the host's included.
class DeliveryGate::Pass {
public:
    explicit Pass(const DeliveryGate& gate) noexcept {
        const std::uint64_t before = gate::ThisThread().delivery.load(std::memory_order_relaxed);
        if (gate.Enter(before)) [[likely]] {
            entered_ = true;
        } else {
            entered_ = gate.EnterAfterAll(before);
        }
    }
    // One down: the count as it was on the way in, as the passes the call made in between have
    // each put it back. Released: what the call did is done before a waiter that sees the count
    // back returns.
    ~Pass() {
        if (!entered_) return;
        std::atomic<std::uint64_t>& passes = gate::ThisThread().delivery;
        passes.store(passes.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    explicit operator bool() const noexcept { return entered_; }

private:
    bool entered_;
};

}  // namespace vsn
