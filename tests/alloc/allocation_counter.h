// Counts the heap allocations of this test binary's process. The binary replaces what it can
// of the allocator, build by build:
//   - native, unsanitized: malloc, calloc, realloc and the aligned forms are replaced (and
//     forward to the C library's own), so every allocation is counted: the C++ runtime's
//     operator new, the platform stand-in's CoTaskMemAlloc and SysAllocString, anything else;
//   - native under ASan or TSan: the sanitizer owns malloc, so the count comes from its
//     allocation hook, which it runs for every allocation it serves (malloc and new alike);
//   - Windows: operator new and delete (every form) are replaced (support/allocation_hooks.h
//     counts their calls); the C runtime's malloc and the system heap (which the platform's own
//     functions use) are not seen. The library's code allocates through new or through the
//     system only (the latter in HResultText).
#pragma once

#include <cstdint>

namespace vsn::testing {

// Allocations counted since the process started, on every thread.
std::uint64_t AllocationCount() noexcept;

// Whether C allocator calls (std::malloc and what the platform stand-in allocates) are counted.
bool CountsCAllocations() noexcept;

// What this build counts, for messages.
const char* CountedAllocations() noexcept;

}  // namespace vsn::testing
