// Gates: the doors through which the library calls host code, each counting the calls in
// progress, so that whoever closes the door, or changes what lies behind it, can wait until no
// other thread is still running what it closed off or replaced.
//   CallGate      open or closed: the notifications of a record's sink, which an enable opens
//                 and a disable closes, waiting for the samples in progress.
//   ReplacingGate always open: the lines of the log, whose callback LoggerSetCallback replaces,
//                 waiting for the lines in progress that may still use the old callback.
//
// Threads: any number of calls may pass at once, from any thread; entering and leaving are one
// atomic operation each and take no lock. A waiter never waits for calls of its own thread (a
// host function that disables the sensor from inside a sample, or replaces the log callback from
// inside a line), which it tells from a per-thread count of its passes. Waiting holds no lock:
// the waiter yields, then sleeps, until the calls it waits for have left. So a host function must
// not itself wait for a thread that is waiting here: that thread waits for it.
#pragma once

#include <atomic>
#include <cstdint>

#include "vsn/platform.h"

namespace vsn {
namespace call_gate {

// A number per thread, 0 on every new thread. A thread-local; on Windows a TLS slot of the
// system's, which, unlike the compiler's emulated thread-locals, allocates nothing on a thread's
// first use.
#ifdef _WIN32
class ThreadNumber {
public:
    ThreadNumber() noexcept : slot_(TlsAlloc()) {}
    // Given back, so that loading the library again and again uses up no slots; an access after
    // that reads 0 and stores nothing.
    ~ThreadNumber() {
        if (slot_ != TLS_OUT_OF_INDEXES) TlsFree(slot_);
        slot_ = TLS_OUT_OF_INDEXES;
    }
    // TlsGetValue sets the thread's last error; the host's is kept as it was.
    std::uintptr_t get() const noexcept {
        const DWORD error = GetLastError();
        const auto value = reinterpret_cast<std::uintptr_t>(TlsGetValue(slot_));
        SetLastError(error);
        return value;
    }
    void set(std::uintptr_t value) noexcept { TlsSetValue(slot_, reinterpret_cast<void*>(value)); }
    void add(std::uintptr_t number) noexcept { set(get() + number); }

private:
    DWORD slot_;
};
#else
// Initial-exec: one access through the thread pointer, also in the shared library.
struct ThreadNumber {
    std::uintptr_t value;
    std::uintptr_t get() const noexcept { return value; }
    void add(std::uintptr_t number) noexcept { value += number; }
};
#endif

// A waiter's pause between two looks at the calls in progress.
void Pause(int& round) noexcept;
// Returns once `calls()`, the calls counted, are no more than `own`.
template <typename Calls>
void WaitUntilOnly(std::uintptr_t own, Calls calls) noexcept {
    for (int round = 0; calls() > own;) Pause(round);
}

// The calling thread's passes through CallGates, and through the ReplacingGate in each phase
// (phase 1 in the upper half).
#ifdef _WIN32
extern ThreadNumber t_deliveryPasses;
extern ThreadNumber t_linePasses;
#else
inline constinit thread_local ThreadNumber t_deliveryPasses __attribute__((tls_model("initial-exec"))) = {0};
inline constinit thread_local ThreadNumber t_linePasses __attribute__((tls_model("initial-exec"))) = {0};
#endif

}  // namespace call_gate

// A thread's passes are counted together for all CallGates: the library keeps one record, whose
// gate is the only one ever open, so they are all passes through that one. A pass is counted for
// the thread only where it may run foreign code (ForeignCode), since only from there can a
// waiter be reached on the same thread.
class CallGate {
public:
    class ForeignCode;

    constexpr CallGate() noexcept = default;  // closed
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Counts the call in when the gate is open; the caller must then Leave. One atomic addition
    // either way: a call turned away is counted for an instant only.
    bool Enter() noexcept {
        if ((word_.fetch_add(1, std::memory_order_acquire) & kOpen) == 0) [[unlikely]] {
            word_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }
    void Leave() noexcept { word_.fetch_sub(1, std::memory_order_release); }
    // Runs `call` as a pass, if the gate is open.
    template <typename Call>
    void Run(Call call) noexcept;

    void Open() noexcept { word_.fetch_or(kOpen, std::memory_order_acq_rel); }
    // Turns every later call away; calls already through go on (WaitForCallsInProgress).
    void Close() noexcept { word_.fetch_and(~kOpen, std::memory_order_acq_rel); }
    // Returns once the only calls still in progress are the calling thread's own.
    void WaitForCallsInProgress() const noexcept {
        call_gate::WaitUntilOnly(call_gate::t_deliveryPasses.get(),
                                 [this] { return word_.load(std::memory_order_acquire) & ~kOpen; });
    }

private:
    static constexpr std::uint64_t kOpen = std::uint64_t{1} << 63;

    std::atomic<std::uint64_t> word_{0};  // open bit, calls in progress
};

// The stretch of a pass through a CallGate in which host functions or platform calls may run.
class CallGate::ForeignCode {
public:
    ForeignCode() noexcept { call_gate::t_deliveryPasses.add(1); }
    ~ForeignCode() { call_gate::t_deliveryPasses.add(~std::uintptr_t{0}); }
    ForeignCode(const ForeignCode&) = delete;
    ForeignCode& operator=(const ForeignCode&) = delete;
};

template <typename Call>
void CallGate::Run(Call call) noexcept {
    if (!Enter()) return;
    {
        const ForeignCode foreign;
        call();
    }
    Leave();
}

// Calls are counted in two phases. Replace moves later calls to the other phase, so that the
// replacing thread waits only for the calls that began before it, never for a stream of new ones.
// There is one, the log's: a thread's passes are counted together for all ReplacingGates.
class ReplacingGate {
public:
    constexpr ReplacingGate() noexcept = default;
    ReplacingGate(const ReplacingGate&) = delete;
    ReplacingGate& operator=(const ReplacingGate&) = delete;

    // Always counts the call in; read what Replace changes after this. Returns what to Leave with.
    std::uint64_t Enter() noexcept {
        std::uint64_t word = word_.load(std::memory_order_relaxed);
        while (!word_.compare_exchange_weak(word, word + OneCall(word), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {}
        const std::uint64_t one = OneCall(word);
        call_gate::t_linePasses.add(static_cast<std::uintptr_t>(one));
        return one;
    }
    void Leave(std::uint64_t one) noexcept {
        call_gate::t_linePasses.add(0 - static_cast<std::uintptr_t>(one));
        word_.fetch_sub(one, std::memory_order_release);
    }

    // Runs `change` (which changes what the calls use, without calling out), moves later calls
    // to the other phase, and returns once no call that began before is still in progress on
    // another thread.
    template <typename Change>
    void Replace(Change change) noexcept {
        const std::uint64_t old = NewPhase(&change, [](void* apply) noexcept { (*static_cast<Change*>(apply))(); });
        call_gate::WaitUntilOnly(OwnCalls(old),
                                 [this, old] { return CallsCounting(word_.load(std::memory_order_acquire), old); });
    }

private:
    using Apply = void (*)(void*) noexcept;

    // calls in phase 1 (bits 32 to 62) | phase (bit 31) | calls in phase 0 (bits 0 to 30)
    static constexpr std::uint64_t kPhase = std::uint64_t{1} << 31;
    static constexpr std::uint64_t kCount = kPhase - 1;

    // 1 in the count of the word's phase: bit 0, or bit 32.
    static std::uint64_t OneCall(std::uint64_t word) noexcept { return std::uint64_t{1} << ((word >> 26) & 32); }
    static std::uint64_t CallsCounting(std::uint64_t word, std::uint64_t one) noexcept { return (word / one) & kCount; }
    static std::uintptr_t OwnCalls(std::uint64_t one) noexcept {
        return static_cast<std::uintptr_t>(CallsCounting(call_gate::t_linePasses.get(), one));
    }

    // Applies `apply` and moves to the other phase, once the calls still counted there are the
    // caller's own. Returns OneCall of the phase left.
    std::uint64_t NewPhase(void* context, Apply apply) noexcept;

    std::atomic<std::uint64_t> word_{0};
    // Set while one thread changes the phase, which takes a few instructions; never held while
    // a call runs or while anyone waits.
    std::atomic_flag phaseChange_;
};

}  // namespace vsn
