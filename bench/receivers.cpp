#include "receivers.h"

#include <benchmark/benchmark.h>

namespace vsn::bench {

void ReceiveSample(float x, float y, float z) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(z);
}

void ReceiveRecord(const SensorMsg* msg) { benchmark::DoNotOptimize(*msg); }

void ReceiveEnable(std::int32_t handle, std::int32_t enable) {
    benchmark::DoNotOptimize(handle);
    benchmark::DoNotOptimize(enable);
}

void ReceivePeriod(std::int32_t handle, std::uint32_t period) {
    benchmark::DoNotOptimize(handle);
    benchmark::DoNotOptimize(period);
}

void ReceiveLine(const char* line) { benchmark::DoNotOptimize(*line); }

}  // namespace vsn::bench
