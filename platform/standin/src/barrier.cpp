// FlushProcessWriteBuffers: an expedited private membarrier, which interrupts every processor
// that runs a thread of the process; the process registers for it when the stand-in is loaded.
// A kernel without it (before 4.14, or one that filters the call) gets the older way: taking
// write access away from a page the process has written makes the kernel flush that page's
// translations on every processor that may hold them, which it does by interrupting them.
#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "standin/system.h"

namespace {

long Membarrier(int command) noexcept { return syscall(SYS_membarrier, command, 0, 0); }

bool g_expedited = false;  // written once at load, before any thread of the library's runs

[[gnu::constructor]] void RegisterForBarriers() noexcept {
    g_expedited = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

// The page whose protection changes; taking write access away again needs a written page, and
// one change at a time.
void ProtectionBarrier() noexcept {
    static std::mutex mutex;
    static void* const page = [] {
        void* mapped = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : mapped;
    }();
    // Without a page there is no barrier to be had, and continuing would break the callers'
    // guarantees.
    if (page == nullptr) std::abort();
    const std::lock_guard<std::mutex> lock(mutex);
    if (mprotect(page, 4096, PROT_READ | PROT_WRITE) != 0) std::abort();
    static_cast<std::atomic<int>*>(page)->fetch_add(1);
    if (mprotect(page, 4096, PROT_READ) != 0) std::abort();
}

}  // namespace

extern "C" void FlushProcessWriteBuffers(void) {
    if (g_expedited && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    ProtectionBarrier();
}
