// With --vsn-count=NAME [--vsn-iterations=N] it runs the one side NAME N times inside
// vsn_bench_measured, which scripts/bench measures with
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=vsn_bench_measured
// so that only the N operations are counted. --vsn-list prints the side names. --vsn-time[=ROUNDS]
// times every pair's sides against each other by the wall clock (time_pairs.cpp; 31 rounds by
// default), on every build. Without options of its own, it runs every side under Google
// Benchmark (time per operation; the usual --benchmark_* options apply), where the build has it.
#if VSN_BENCH_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sides.h"

// The only function callgrind collects in: everything the N operations run, and nothing of the
// set-up, the warm-up or the process around them.
extern "C" __attribute__((noinline)) void vsn_bench_measured(vsn::bench::Loop loop, std::int64_t iterations) {
    loop(iterations);
}

namespace {

using vsn::bench::Side;

const Side* FindSide(const std::string& name) {
    std::size_t count = 0;
    const Side* sides = vsn::bench::Sides(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (name == sides[i].name) return &sides[i];
    return nullptr;
}

int RunCounted(const std::string& name, std::int64_t iterations) {
    const Side* side = FindSide(name);
    if (side == nullptr || iterations <= 0) {
        std::fprintf(stderr, "vsn_bench: no side '%s' (see --vsn-list)\n", name.c_str());
        return 2;
    }
    side->prepare(side->argument);
    // Lazy binding and first-touch costs fall here, outside the collected function.
    side->loop(64);
    vsn_bench_measured(side->loop, iterations);
    std::printf("counted %s %lld\n", side->name, static_cast<long long>(iterations));
    return 0;
}

#if VSN_BENCH_GOOGLE_BENCHMARK
// Operations per batch under Google Benchmark, so that its loop adds nothing per operation.
constexpr std::int64_t kBatch = 256;

void RunTimed(benchmark::State& state, const Side* side) {
    side->prepare(side->argument);
    while (state.KeepRunningBatch(kBatch)) side->loop(kBatch);
}

int RunGoogleBenchmark(int argc, char** argv) {
    std::size_t n = 0;
    const Side* sides = vsn::bench::Sides(&n);
    for (std::size_t s = 0; s < n; ++s) benchmark::RegisterBenchmark(sides[s].name, RunTimed, &sides[s]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
#else
int RunGoogleBenchmark(int, char**) {
    std::fprintf(stderr, "vsn_bench: built without Google Benchmark; use --vsn-time, --vsn-count=NAME or --vsn-list\n");
    return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string count;
    std::int64_t iterations = 10000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--vsn-count=", 12) == 0) count = argv[i] + 12;
        else if (std::strncmp(argv[i], "--vsn-iterations=", 17) == 0) iterations = std::atoll(argv[i] + 17);
        else if (std::strcmp(argv[i], "--vsn-time") == 0) return vsn::bench::TimePairs(31);
        else if (std::strncmp(argv[i], "--vsn-time=", 11) == 0) return vsn::bench::TimePairs(std::atoi(argv[i] + 11));
        else if (std::strcmp(argv[i], "--vsn-list") == 0) {
            std::size_t n = 0;
            const Side* sides = vsn::bench::Sides(&n);
            for (std::size_t s = 0; s < n; ++s) std::printf("%s\n", sides[s].name);
            return 0;
        }
    }
    if (!count.empty()) return RunCounted(count, iterations);
    return RunGoogleBenchmark(argc, argv);
}
