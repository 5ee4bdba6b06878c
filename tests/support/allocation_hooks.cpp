/*
 * Every replaced operator new is counted, then meets a one-shot failure check, then the size
 * limit, before the C allocator supplies a block. The settings are process-wide atomics, so a
 * failure armed on one thread can hit an allocation on another. Array forms forward to the
 * single-object forms, so one request counts once. Plain and aligned blocks keep separate paths
 * down to their deletes.
 */
#include "support/allocation_hooks.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// These atomics are constant-initialized, so allocations made by static initializers elsewhere
// already find valid values.
std::atomic<std::uint64_t> g_calls{0};
std::atomic<int> g_nothrowCountdown{-1};  // the failing call when it reaches 0; -1 none
std::atomic<bool> g_failNextThrowing{false};
constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> g_largestAllowed{kAnySize};  // larger calls fail

// After FailNothrowNew(2) the countdown reads 2, 1, 0 on successive calls, so the third fails and
// leaves -1. The first test then stops further counting. If two threads both load 0, only one gets
// 0 back from fetch_sub, so a single call fails.
bool NothrowFails() noexcept { return g_nothrowCountdown.load() >= 0 && g_nothrowCountdown.fetch_sub(1) == 0; }

bool TooLarge(std::size_t size) noexcept { return size > g_largestAllowed.load(); }

// Malloc may answer null for zero bytes, which would look like a failed allocation, hence the
// minimum of 1.
void* Block(std::size_t size) noexcept { return TooLarge(size) ? nullptr : std::malloc(size != 0 ? size : 1); }

void* AlignedBlock(std::size_t size, std::align_val_t alignment) noexcept {
    if (TooLarge(size)) return nullptr;
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    return _aligned_malloc(size != 0 ? size : 1, align);
#else
    void* block = nullptr;
    // posix_memalign rejects alignments below the pointer size, so with 8-byte pointers a request
    // for 4 is raised to 8. It reports failure by its return code, not through the block pointer.
    return posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size != 0 ? size : 1) == 0 ? block
                                                                                                            : nullptr;
#endif
}

// On Windows a block from _aligned_malloc must go back through _aligned_free; posix_memalign
// blocks go to plain free.
void FreeAligned(void* block) noexcept {
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

void* Throwing(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace vsn::testing {

std::uint64_t OperatorNewCalls() noexcept { return g_calls.load(std::memory_order_relaxed); }
void FailNothrowNew(int nth) noexcept { g_nothrowCountdown = nth; }
void FailNextThrowingNew() noexcept { g_failNextThrowing = true; }
void FailNewLargerThan(std::size_t bytes) noexcept { g_largestAllowed = bytes; }
void StopFailingNew() noexcept {
    g_nothrowCountdown = -1;
    g_failNextThrowing = false;
    g_largestAllowed = kAnySize;
}

}  // namespace vsn::testing

void* operator new(std::size_t size) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    // The exchange reads and clears the flag in one step, so concurrent calls cannot both consume
    // one armed failure. The call has already been counted.
    if (g_failNextThrowing.exchange(false)) throw std::bad_alloc();
    return Throwing(Block(size));
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    // The countdown advances even for a request that the size limit then refuses.
    return NothrowFails() ? nullptr : Block(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    if (g_failNextThrowing.exchange(false)) throw std::bad_alloc();
    return Throwing(AlignedBlock(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    return NothrowFails() ? nullptr : AlignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
