// The global allocation functions (operator new and delete, every form) of a test binary that
// links vsn_allocation_hooks, replaced so that a test can count the calls and make chosen ones
// fail. The blocks come from the C allocator (malloc; the aligned forms from the C library's
// aligned allocator), so that whatever owns it (a sanitizer, memcheck) still checks every block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsn::testing {

// Calls of operator new, every form, since the process started, on every thread.
std::uint64_t OperatorNewCalls() noexcept;

// The non-throwing operator new call `nth` from now (0: the next one) answers null.
void FailNothrowNew(int nth) noexcept;
// The next throwing operator new call throws std::bad_alloc.
void FailNextThrowingNew() noexcept;
// From now on every operator new call, every form, for more than `bytes` fails (the throwing ones
// throw std::bad_alloc, the non-throwing ones answer null), as in a process near its limit, while
// the smaller ones succeed.
void FailNewLargerThan(std::size_t bytes) noexcept;
// No failure is pending any more, nor a size limit.
void StopFailingNew() noexcept;

}  // namespace vsn::testing
