#include "common/thread_passes.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "common/thread_annotations.h"
#include "vsn/platform.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace vsn::gate {
namespace {

// The threads with delivery passes, each in the list from its first one to its exit. Locked only
// to change or read the list, which calls out nowhere.
struct ThreadList {
    Mutex mutex;
    ThreadPasses* first VSN_GUARDED_BY(mutex) = nullptr;
};
// Never destroyed: threads may exit, and waiters wait, while the process ends.
ThreadList& TheThreadList() noexcept {
    alignas(ThreadList) static unsigned char storage[sizeof(ThreadList)];
    static ThreadList* const list = new (storage) ThreadList;
    return *list;
}

void Unlist(ThreadPasses& thread) noexcept {
    if ((thread.delivery.load(std::memory_order_relaxed) & kListed) == 0) return;
    ThreadList& list = TheThreadList();
    const MutexLock lock(list.mutex);
    if (thread.previous != nullptr) {
        thread.previous->next = thread.next;
    } else {
        list.first = thread.next;
    }
    if (thread.next != nullptr) thread.next->previous = thread.previous;
    thread.next = thread.previous = nullptr;
    // A pass the thread left unfinished (it exited inside the host's function) is no longer
    // waited for: nothing runs on the thread any more.
    thread.delivery.store(0, std::memory_order_relaxed);
}

#ifdef _WIN32
#ifdef __clang__
// Run by the loader on every thread's exit, in the library and in a program it is linked into
// alike, while the thread's storage is still there.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) noexcept {
    if (reason == DLL_THREAD_DETACH) Unlist(ThisThread());
}
#else
// The TLS slot of the threads' blocks, given back at unload.
class PassesSlot {
public:
    PassesSlot() noexcept : slot_(TlsAlloc()) {}
    ~PassesSlot() {
        if (slot_ != TLS_OUT_OF_INDEXES) TlsFree(slot_);
    }
    PassesSlot(const PassesSlot&) = delete;
    PassesSlot& operator=(const PassesSlot&) = delete;

    // The calling thread's block, or null. TlsGetValue sets the thread's last error; the host's
    // is kept as it was.
    ThreadPasses* Get() const noexcept {
        const DWORD error = GetLastError();
        auto* passes = static_cast<ThreadPasses*>(TlsGetValue(slot_));
        SetLastError(error);
        return passes;
    }
    bool Set(ThreadPasses* passes) const noexcept { return slot_ != TLS_OUT_OF_INDEXES && TlsSetValue(slot_, passes); }

private:
    DWORD slot_;
};
// Made on first use: a line of another file's initialiser may come before this file's.
const PassesSlot& ThePassesSlot() noexcept {
    static const PassesSlot slot;
    return slot;
}

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) noexcept {
    if (reason != DLL_THREAD_DETACH) return;
    ThreadPasses* passes = ThePassesSlot().Get();
    if (passes == nullptr) return;
    Unlist(*passes);
    ThePassesSlot().Set(nullptr);
    passes->~ThreadPasses();
    HeapFree(GetProcessHeap(), 0, passes);
}
#endif

#else
// The thread-exit hook: a key whose destructor runs on the thread's exit, while its storage is
// still there. Deleted at unload, so that no exit calls into an unloaded library.
class ExitHook {
public:
    ExitHook() noexcept { created_ = pthread_key_create(&key_, &OnExit) == 0; }
    ~ExitHook() {
        if (created_) pthread_key_delete(key_);
    }
    ExitHook(const ExitHook&) = delete;
    ExitHook& operator=(const ExitHook&) = delete;

    // False without a key (the process was out of them at load) or without memory for the
    // thread's entry of it.
    bool Arm(ThreadPasses& thread) noexcept { return created_ && pthread_setspecific(key_, &thread) == 0; }

private:
    static void OnExit(void* thread) noexcept { Unlist(*static_cast<ThreadPasses*>(thread)); }

    pthread_key_t key_{};
    bool created_ = false;
};
ExitHook g_exitHook;
#endif

}  // namespace
}  // namespace vsn::gate

#ifdef _WIN32
// The thread-exit callback's entry in the loader's table of them (the run time's TLS directory).
extern "C" {
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK vsn_thread_exit_callback = vsn::gate::OnThreadEvent;
}
#endif

namespace vsn::gate {

std::atomic<std::uint64_t> g_exemptDeliveryPasses{0};
std::atomic<std::uint64_t> g_exemptLinePasses{0};

#if defined(_WIN32) && !defined(__clang__)
ThreadPasses& ThisThread() noexcept {
    if (ThreadPasses* passes = ThePassesSlot().Get(); passes != nullptr) [[likely]]
        return *passes;
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadPasses));
    if (block == nullptr) std::abort();
    auto* passes = new (block) ThreadPasses{};
    if (!ThePassesSlot().Set(passes)) std::abort();
    return *passes;
}
#endif

std::uint64_t ListThread() noexcept {
    ThreadPasses& thread = ThisThread();
#ifndef _WIN32
    // Out of keys or of memory: listed without a way off, the thread would leave an entry behind
    // that outlives its storage, so it stays off the list and makes no delivery passes.
    if (!g_exitHook.Arm(thread)) return 0;
#endif
    ThreadList& list = TheThreadList();
    const MutexLock lock(list.mutex);
    thread.next = list.first;
    thread.previous = nullptr;
    if (list.first != nullptr) list.first->previous = &thread;
    list.first = &thread;
    thread.delivery.store(kListed, std::memory_order_relaxed);
    return kListed;
}

std::uint64_t ListedDeliveryPasses() noexcept {
    ThreadList& list = TheThreadList();
    const MutexLock lock(list.mutex);
    std::uint64_t passes = 0;
    // Acquired: what a pass did before it left is done before the waiter returns.
    for (const ThreadPasses* thread = list.first; thread != nullptr; thread = thread->next)
        passes += thread->delivery.load(std::memory_order_acquire) & ~kListed;
    return passes;
}

void Pause(int& round) noexcept {
    if (round < 64) {
        ++round;
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vsn::gate

namespace vsn {

using gate::g_exemptDeliveryPasses;
using gate::g_exemptLinePasses;
using gate::ThisThread;

// Covers what the thread's passes hold beyond what outer Exemptions cover. Lines count per phase
// in halves of one number; a thread's covered passes never exceed its passes in either half, so
// the halves subtract without a borrow.
Exemption::Exemption() noexcept {
    gate::ThreadPasses& passes = ThisThread();
    deliveryPasses_ = (passes.delivery.load(std::memory_order_relaxed) & ~gate::kListed) - passes.exemptDelivery;
    linePasses_ = passes.lines - passes.exemptLines;
    // A call from a thread in no pass, the usual case, covers nothing.
    if (deliveryPasses_ != 0) {
        passes.exemptDelivery += deliveryPasses_;
        g_exemptDeliveryPasses.fetch_add(deliveryPasses_);
    }
    if (linePasses_ != 0) {
        passes.exemptLines += linePasses_;
        g_exemptLinePasses.fetch_add(linePasses_);
    }
}

Exemption::~Exemption() {
    gate::ThreadPasses& passes = ThisThread();
    if (deliveryPasses_ != 0) {
        g_exemptDeliveryPasses.fetch_sub(deliveryPasses_);
        passes.exemptDelivery -= deliveryPasses_;
    }
    if (linePasses_ != 0) {
        g_exemptLinePasses.fetch_sub(linePasses_);
        passes.exemptLines -= linePasses_;
    }
}

}  // namespace vsn
