#include "allocation_counter.h"

#if defined(_WIN32)

// ---- Windows: the global allocation functions (support/allocation_hooks.cpp) ----
#include "support/allocation_hooks.h"

namespace vsn::testing {
std::uint64_t AllocationCount() noexcept { return OperatorNewCalls(); }
bool CountsCAllocations() noexcept { return false; }
const char* CountedAllocations() noexcept { return "operator new (every form)"; }
}  // namespace vsn::testing

#else

#include <atomic>
#include <cstddef>

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void Count() noexcept { g_allocations.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

namespace vsn::testing {
std::uint64_t AllocationCount() noexcept { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace vsn::testing

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// ---- ASan or TSan: the sanitizer allocator's hook ----

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void OnAllocation(const volatile void*, std::size_t) { Count(); }
void OnRelease(const volatile void*) {}

// Installed before main, so that no allocation of a test goes uncounted.
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) != 0;

}  // namespace

namespace vsn::testing {
bool CountsCAllocations() noexcept { return g_hooked; }
const char* CountedAllocations() noexcept {
    return "every allocation the sanitizer's allocator serves (malloc family and operator new)";
}
}  // namespace vsn::testing

#else

// ---- glibc, unsanitized: the C allocator itself ----

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);

// Every function that can hand out a block is counted; the blocks are the C library's own, so
// free and malloc_usable_size need no change beyond forwarding. (noexcept: the C library
// declares them so.)
void* malloc(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    Count();
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** place, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    Count();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return 12;  // ENOMEM
    *place = block;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    Count();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) noexcept {
    Count();
    return __libc_pvalloc(size);
}
void free(void* block) noexcept { __libc_free(block); }
}  // extern "C"

namespace vsn::testing {
bool CountsCAllocations() noexcept { return true; }
const char* CountedAllocations() noexcept {
    return "every allocation: the C allocator is replaced, and operator new goes through it";
}
}  // namespace vsn::testing

#endif  // the sanitizers or glibc
#endif  // _WIN32 or not
