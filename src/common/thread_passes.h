// What the library's gates share: each thread's count of the calls it is making through them, the
// Exemption, the waiter's pause and the process-wide barrier.
//
// A gate is a door through which the library calls host code. It counts the calls in progress,
// so that whoever closes the door, or changes what lies behind it, can wait until no other thread
// is still running what it closed off or replaced:
//   DeliveryGate (host/delivery_gate.h)  the sample path's calls, which a disable closes off;
//   LineGate (log/line_gate.h)           the log's calls, whose callback LoggerSetCallback replaces.
//
// Waits never wait for each other. A thread inside HostEnableSensor or LoggerSetCallback holds an
// Exemption: the passes it was in when it came there, from a host function, are waited for by
// no one, since the thread may be waiting there itself, or be in a platform call that waits, for
// the very thread that would wait for it. So any number of threads may disable the sensor and
// replace the log callback at once, from inside any host function, and every one returns. When a
// wait returns, what it waited for runs on no other thread but those holding an Exemption, which
// return into it later, and no new call of it begins. Waiting holds no lock: the waiter yields,
// then sleeps, until the calls it waits for have left. So a host function must not itself wait
// for a thread that is waiting here (a log callback that waits for the thread calling
// LoggerSetCallback): that thread waits for it.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/gate_points.h"

namespace vsn::gate {

// A thread's passes through the gates, and of each, those that an Exemption of the thread covers.
struct ThreadPasses {
    // The delivery passes in progress, plus kListed once the thread is in the list that waiters
    // read (0 before its first delivery pass). Written by the thread alone, with plain stores.
    std::atomic<std::uint64_t> delivery;
    std::uint64_t exemptDelivery;
    // Line passes count per phase in the halves of one number (phase 1 in the upper half).
    std::uint64_t lines;
    std::uint64_t exemptLines;
    // The list of threads with delivery passes, which a waiter reads under its lock.
    ThreadPasses* next;
    ThreadPasses* previous;
};
inline constexpr std::uint64_t kListed = std::uint64_t{1} << 63;

// The calling thread's passes. In thread-local storage of the compiler's own, which is zero on
// every new thread and reached in one access, allocating nothing.
#if defined(_WIN32) && !defined(__clang__)
// But gcc for mingw-w64 emulates thread-local storage in blocks that its run time frees when the
// thread's function returns, before the loader's thread-exit callbacks run, which is too early
// for a list that waiters read. There the passes are in a block of the library's own, found
// through a TLS slot of the system's: made on the thread's first use (a failure to make it ends
// the process, as the emulation's own does), freed at the thread's exit.
ThreadPasses& ThisThread() noexcept;
#else
#ifdef _WIN32
#define VSN_INITIAL_EXEC
#else
// One access through the thread pointer, also in the shared library.
#define VSN_INITIAL_EXEC __attribute__((tls_model("initial-exec")))
#endif
inline constinit thread_local ThreadPasses t_passes VSN_INITIAL_EXEC = {};
#undef VSN_INITIAL_EXEC
inline ThreadPasses& ThisThread() noexcept { return t_passes; }
#endif

// Puts the calling thread in the list, so that waiters count its delivery passes, until it exits
// or the library unloads, and returns its count then, kListed; 0 when it cannot be listed (on
// Linux, with no thread-exit hook to be had), and it is then to make no delivery pass.
std::uint64_t ListThread() noexcept;

// The delivery passes in progress on every listed thread, each read once. Reliable only after a
// ProcessWideBarrier, and only against passes that began before it.
std::uint64_t ListedDeliveryPasses() noexcept;

// Makes every store any thread made before it visible to the caller, and orders it before every
// load that a thread makes after it: as a full fence on every thread of the process at once, at
// the cost of interrupting the processors that run them. What lets a pass store and load with no
// fence of its own.
void ProcessWideBarrier() noexcept;

// Of every thread's passes, those that Exemptions cover, counted as the threads' own numbers are.
// A waiter reads the passes in progress first and these second: a pass that an Exemption covers
// was in progress before it was covered, so a waiter never counts more covered passes than the
// passes it saw.
extern std::atomic<std::uint64_t> g_exemptDeliveryPasses;
extern std::atomic<std::uint64_t> g_exemptLinePasses;

// A waiter's pause between two looks at the calls in progress: a yield at first, since calls
// through a gate are short, then a sleep, so that a long one costs the waiter no processor time.
void Pause(int& round) noexcept;

}  // namespace vsn::gate

namespace vsn {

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
    std::uint64_t deliveryPasses_;
    std::uint64_t linePasses_;
};

}  // namespace vsn
