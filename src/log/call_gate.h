// Gates: the doors through which the library calls host code, each counting the calls in
// progress, so that whoever closes the door, or changes what lies behind it, can wait until no
// other thread is still running what it closed off or replaced.
//   DeliveryGate  open or closed: the calls of a record's sample function, which an enable opens
//                 and a disable closes, waiting for the calls in progress. It also orders the
//                 enables and disables of its record (Ask), so that the gate and the platform's
//                 attachment follow the last of them, whatever runs at once.
//   ReplacingGate always open: the lines of the log, whose callback LoggerSetCallback replaces,
//                 waiting for the lines in progress that may still use the old callback.
//
// Waits never wait for each other. A thread inside HostEnableSensor or LoggerSetCallback holds an
// Exemption: the passes it was in when it came there, from a host function, are waited for by
// no one, since the thread may be waiting there itself, or be in a platform call that waits, for
// the very thread that would wait for it. So any number of threads may disable the sensor and
// replace the log callback at once, from inside any host function, and every one returns. When a
// wait returns, what it waited for runs on no other thread but those holding an Exemption, which
// return into it later, and no new call of it begins.
//
// Threads: any number of passes at once, from any thread; a pass is one atomic operation in and
// one out, and a per-thread count. Waiting holds no lock: the waiter yields, then sleeps, until
// the calls it waits for have left. So a host function must not itself wait for a thread that
// is waiting here (a log callback that waits for the thread calling LoggerSetCallback): that
// thread waits for it.
#pragma once

#include <atomic>
#include <cstdint>

#include "log/gate_points.h"
#include "vsn/platform.h"

namespace vsn {
namespace call_gate {

// Line passes count per phase in the halves of one per-thread number.
static_assert(sizeof(std::uintptr_t) == 8, "a 64-bit build");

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

// The calling thread's passes through DeliveryGates, and through the ReplacingGate in each phase
// (phase 1 in the upper half); and of each, those that an Exemption of the thread covers.
#ifdef _WIN32
extern ThreadNumber t_deliveryPasses;
extern ThreadNumber t_linePasses;
extern ThreadNumber t_exemptDeliveryPasses;
extern ThreadNumber t_exemptLinePasses;
#else
#define VSN_THREAD_NUMBER(name) \
    inline constinit thread_local ThreadNumber name __attribute__((tls_model("initial-exec"))) = {0}
VSN_THREAD_NUMBER(t_deliveryPasses);
VSN_THREAD_NUMBER(t_linePasses);
VSN_THREAD_NUMBER(t_exemptDeliveryPasses);
VSN_THREAD_NUMBER(t_exemptLinePasses);
#undef VSN_THREAD_NUMBER
#endif

// Of every thread's passes, those that Exemptions cover, counted as the threads' own numbers are.
// A waiter reads the passes in progress first and these second: a pass that an Exemption covers
// was in progress before it was covered, so a waiter never counts more covered passes than the
// passes it saw.
extern std::atomic<std::uint64_t> g_exemptDeliveryPasses;
extern std::atomic<std::uint64_t> g_exemptLinePasses;

}  // namespace call_gate

// Held by a thread for the whole of HostEnableSensor and of LoggerSetCallback: see above. Passes
// the thread begins meanwhile (a sample or a line on this thread, from a platform call or a line
// of the operation) are waited for like any other. Nested Exemptions cover each pass once.
class Exemption {
public:
    Exemption() noexcept;
    ~Exemption();
    Exemption(const Exemption&) = delete;
    Exemption& operator=(const Exemption&) = delete;

private:
    std::uintptr_t deliveryPasses_;
    std::uintptr_t linePasses_;
};

// A thread's passes are counted together for all DeliveryGates: the library keeps one record,
// whose gate is the only one ever open, so they are all passes through that one.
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

    // Returns once every sample function call still in progress is covered by an Exemption, or
    // once a later enable has opened the gate again.
    void WaitForCallsInProgress() const noexcept;

private:
    static constexpr std::uint64_t kOpen = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kApplying = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kEnable = std::uint64_t{1} << 61;
    static constexpr int kNumberShift = 32;
    static constexpr std::uint64_t kNumber = ((std::uint64_t{1} << 29) - 1) << kNumberShift;
    static constexpr std::uint64_t kPasses = (std::uint64_t{1} << 32) - 1;

    static Request LatestIn(std::uint64_t word) noexcept {
        return {(word & kEnable) != 0, static_cast<std::uint32_t>((word & kNumber) >> kNumberShift)};
    }

    // Counts the call in when the gate is open; one atomic addition either way: a call turned
    // away is counted for an instant only.
    bool Enter() noexcept {
        if ((word_.fetch_add(1, std::memory_order_acquire) & kOpen) == 0) [[unlikely]] {
            word_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }
    void Leave() noexcept { word_.fetch_sub(1, std::memory_order_release); }

    // open | applying | latest request: enable, number | passes in progress
    std::atomic<std::uint64_t> word_{0};
};

// A call of the host's sample function: counted in if the gate is open, counted out on every way
// out, an exception of the host's included.
class DeliveryGate::Pass {
public:
    explicit Pass(DeliveryGate& gate) noexcept : gate_(gate), entered_(gate.Enter()) {
        if (entered_) call_gate::t_deliveryPasses.add(1);
    }
    ~Pass() {
        if (!entered_) return;
        call_gate::t_deliveryPasses.add(~std::uintptr_t{0});
        gate_.Leave();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    explicit operator bool() const noexcept { return entered_; }

private:
    DeliveryGate& gate_;
    bool entered_;  // known on each path once Enter has answered, so tested only there
};

// Calls are counted in two phases. Replace moves later calls to the other phase, so that the
// replacing thread waits only for the calls that began before it, never for a stream of new ones.
// There is one, the log's: a thread's passes are counted together for all ReplacingGates.
class ReplacingGate {
public:
    class Pass;

    constexpr ReplacingGate() noexcept = default;
    ReplacingGate(const ReplacingGate&) = delete;
    ReplacingGate& operator=(const ReplacingGate&) = delete;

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
        call_gate::t_linePasses.add(static_cast<std::uintptr_t>(one));
        return one;
    }
    void Leave(std::uint64_t one) noexcept {
        call_gate::t_linePasses.add(0 - static_cast<std::uintptr_t>(one));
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
class ReplacingGate::Pass {
public:
    explicit Pass(ReplacingGate& gate) noexcept : gate_(gate), one_(gate.Enter()) {}
    ~Pass() { gate_.Leave(one_); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    ReplacingGate& gate_;
    std::uint64_t one_;
};

}  // namespace vsn
