#include "receivers.h"

namespace vsn::bench {
namespace {

// Marks a value as read and possibly changed, so that the compiler computes it and keeps it, at
// no cost beyond having it in a register or in memory. The same barrier as Google Benchmark's
// DoNotOptimize, which not every build has: the instruction counts stay the same with or without.
template <class T>
inline __attribute__((always_inline)) void Keep(T& value) {
#if defined(__clang__)
    asm volatile("" : "+r,m"(value) : : "memory");
#else
    asm volatile("" : "+m,r"(value) : : "memory");
#endif
}

// The same for a value that is only read: a small one in a register or in memory, a record in
// memory.
template <class T>
inline __attribute__((always_inline)) void KeepRead(const T& value) {
    if constexpr (sizeof(T) <= sizeof(void*)) asm volatile("" : : "r,m"(value) : "memory");
    else asm volatile("" : : "m"(value) : "memory");
}

}  // namespace

void ReceiveSample(float x, float y, float z) {
    Keep(x);
    Keep(y);
    Keep(z);
}

void ReceiveRecord(const SensorMsg* msg) { KeepRead(*msg); }

void ReceiveEnable(std::int32_t handle, std::int32_t enable) {
    Keep(handle);
    Keep(enable);
}

void ReceivePeriod(std::int32_t handle, std::uint32_t period) {
    Keep(handle);
    Keep(period);
}

void ReceiveLine(const char* line) { KeepRead(*line); }

}  // namespace vsn::bench
