// LineGate: the door of the log's callback, always open, which LoggerSetCallback replaces,
// waiting for the lines in progress that may still use the old callback (see
// common/thread_passes.h for what the gates share).
//
// Threads: any number of passes at once, from any thread; a pass is one atomic operation in and
// one out, and a count in the thread's own storage.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/thread_passes.h"

namespace vsn {

// Calls are counted in two phases. Replace moves later calls to the other phase, so that the
// replacing thread waits only for the calls that began before it, never for a stream of new ones.
// There is one, the log's: a thread's passes are counted together for all LineGates.
class LineGate {
public:
    class Pass;

    constexpr LineGate() noexcept = default;
    LineGate(const LineGate&) = delete;
    LineGate& operator=(const LineGate&) = delete;

    // Runs `change` (which changes what the calls use, without calling out), moves later calls
    // to the other phase, and returns once every call that began before and is still in progress
    // is covered by an Exemption.
    template <typename Change>
    void Replace(Change change) noexcept {
        WaitForPhase(NewPhase(&change, [](void* apply) noexcept { (*static_cast<Change*>(apply))(); }));
    }

private:
    using Apply = void (*)(void*) noexcept;

    // calls in phase 1 (bits 32 to 62) | phase (bit 31) | calls in phase 0 (bits 0 to 30)
    static constexpr std::uint64_t kPhase = std::uint64_t{1} << 31;
    static constexpr std::uint64_t kCount = kPhase - 1;

    // 1 in the count of the word's phase: bit 0, or bit 32.
    static std::uint64_t OneCall(std::uint64_t word) noexcept { return std::uint64_t{1} << ((word >> 26) & 32); }
    static std::uint64_t CallsCounting(std::uint64_t word, std::uint64_t one) noexcept { return (word / one) & kCount; }
    // Whether the calls of the phase counted by `one` are all covered by Exemptions.
    bool OnlyExemptIn(std::uint64_t one) const noexcept;

    // Always counts the call in; read what Replace changes after this. Returns what to Leave with.
    std::uint64_t Enter() noexcept {
        std::uint64_t word = word_.load(std::memory_order_relaxed);
        while (!word_.compare_exchange_weak(word, word + OneCall(word), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {}
        const std::uint64_t one = OneCall(word);
        gate::ThisThread().lines += one;
        return one;
    }
    void Leave(std::uint64_t one) noexcept {
        gate::ThisThread().lines -= one;
        word_.fetch_sub(one, std::memory_order_release);
    }

    // Applies `apply` and moves to the other phase, once the calls still counted there are
    // covered by Exemptions. Returns OneCall of the phase left.
    std::uint64_t NewPhase(void* context, Apply apply) noexcept;
    // Returns once the calls of the phase left are all covered. A later replacement may have moved
    // back into that phase meanwhile, when only covered calls were left there: the new calls
    // there are then waited for too, since a covered call that goes on uncovered, once its thread
    // has left the library, cannot be told from them.
    void WaitForPhase(std::uint64_t left) const noexcept;

    std::atomic<std::uint64_t> word_{0};
    // Set while one thread changes the phase, which takes a few instructions; never held while
    // a call runs or while anyone waits.
    std::atomic_flag phaseChange_;
};

// A line's call of the log callback: counted in the current phase, counted out on every way out.
class LineGate::Pass {
public:
    explicit Pass(LineGate& gate) noexcept : gate_(gate), one_(gate.Enter()) {}
    ~Pass() { gate_.Leave(one_); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    LineGate& gate_;
    std::uint64_t one_;
};

}  // namespace vsn
