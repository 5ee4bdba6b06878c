// The process-wide barrier, in a file of its own: the gate's contract checker links a build that
// leaves it out, to show that the gate fails without it.
#include "common/thread_passes.h"
#include "vsn/platform.h"

namespace vsn::gate {
namespace {

#ifdef _WIN32
// Wine (8, Debian 12's, among others) answers FlushProcessWriteBuffers without doing anything. There a change of a
// page's protection does the work: Wine changes the Linux mapping, and Linux interrupts every
// processor that may hold its translations, which orders each of them as a fence would.
bool PlatformBarrierIsEmpty() noexcept {
    static const bool underWine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
}

// One change at a time; the lock has nothing to destroy, so a disable late in the process's end
// finds it as it was.
class ProtectionLock {
public:
    ProtectionLock() noexcept { AcquireSRWLockExclusive(&lock_); }
    ~ProtectionLock() { ReleaseSRWLockExclusive(&lock_); }
    ProtectionLock(const ProtectionLock&) = delete;
    ProtectionLock& operator=(const ProtectionLock&) = delete;

private:
    static inline SRWLOCK lock_ = SRWLOCK_INIT;
};

void ProtectionBarrier() noexcept {
    // Kept for the process's life.
    static void* const page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page == nullptr) return;
    const ProtectionLock lock;
    DWORD previous = 0;
    if (!VirtualProtect(page, 4096, PAGE_READWRITE, &previous)) return;
    // Written, so that taking write access away changes a mapping that processors may hold.
    volatile LONG* const word = static_cast<volatile LONG*>(page);
    *word = *word + 1;
    VirtualProtect(page, 4096, PAGE_READONLY, &previous);
}
#endif

}  // namespace

void ProcessWideBarrier() noexcept {
    FlushProcessWriteBuffers();
#ifdef _WIN32
    if (PlatformBarrierIsEmpty()) ProtectionBarrier();
#endif
}

}  // namespace vsn::gate
