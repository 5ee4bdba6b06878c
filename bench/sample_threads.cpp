// vsn_bench_threads: the sample path delivered from several threads at once to one sink, as the
// platform's threads deliver to a sensor's sink. For the library's sink (one record, so one
// delivery gate) and for the hand-written baseline sink, it times 1, 2, 4 and 8 threads, each
// with a report of its own, and prints each side's throughput per thread against one thread's:
//   threads sample/library 4 0.914
// What is lost from one thread to N is what the threads cost each other: whatever the side
// writes that every thread must then take over in turn. The baseline writes nothing shared and
// stays near 1 while there are cores enough, its own and the rest of the machine's: where other
// work keeps the cores busy, the baseline's figure falls too. With fewer cores than N + 1 (the
// threads and the rest of the process), the threads take turns and the figure says nothing of the
// sink; the line then ends in " (fewer cores than threads)".
// Timed by the wall clock (callgrind runs threads one at a time), in windows of kWindow, each
// figure the median of kRounds rounds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

#include "baseline_sink.h"
#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/accelerometer.h"
#include "host/host_state_testing.h"
#include "host/sensor_event_handler.h"
#include "minimal_report.h"
#include "receivers.h"

namespace vsn::bench {
namespace {

constexpr std::size_t kThreadCounts[] = {1, 2, 4, 8};
static_assert(kThreadCounts[3] <= kThreadReports);
// Notifications between two looks at the stop signal.
constexpr std::int64_t kBatch = 256;
// About 22 s for the whole run: 2 sides, 4 thread counts, kRounds rounds of two windows each.
constexpr auto kWindow = std::chrono::milliseconds(200);
constexpr int kRounds = 7;
static_assert(kRounds % 2 == 1);

// Every object the delivering threads touch is on cache lines of its own, so that the only line
// they share and may write is the one the library's side writes: its record's, with the gate.
struct alignas(64) PaddedRecord {
    SensorRecord record;
};

PaddedRecord g_padded;
BaselineSink g_baselineSink(ReceiveSample);

// The library's sink on a record of handle 1 with its gate open, as an enable leaves it. The
// record's holder keeps the sink alive for the rest of the process.
ISensorEvents* LibrarySink() {
    SensorRecord& record = g_padded.record;
    record.kind = &kAccelerometerKind;
    record.handle = kAccelerometerHandle;
    record.sampleFn = ReceiveSample;
    SensorEventHandler* handler = nullptr;
    if (FAILED(SensorEventHandler::Create(&handler))) std::abort();
    handler->SetRecord(&record);
    if (FAILED(handler->QueryInterface(IID_PPV_ARGS(record.sink.Put())))) std::abort();
    OpenDeliveryForTesting(record);
    return record.sink.get();
}

// Written by the main thread only, once to start a window and once to end it.
struct alignas(64) Signals {
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
};

// What one thread measured: notifications per second over its own stretch of the window.
struct alignas(64) Lane {
    double rate = 0;
};

void Deliver(ISensorEvents* sink, ISensorDataReport* report, Signals* signals, Lane* lane) {
    signals->ready.fetch_add(1, std::memory_order_relaxed);
    while (!signals->go.load(std::memory_order_acquire)) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t notifications = 0;
    do {
        for (std::int64_t i = 0; i < kBatch; ++i) sink->OnDataUpdated(nullptr, report);
        notifications += kBatch;
    } while (!signals->stop.load(std::memory_order_relaxed));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    lane->rate = static_cast<double>(notifications) / seconds.count();
}

// Notifications per second and thread with `threads` threads delivering to `sink` over one
// window: the mean over the threads.
double RatePerThread(ISensorEvents* sink, std::size_t threads) {
    Signals signals;
    std::vector<Lane> lanes(threads);
    std::vector<std::thread> running;
    running.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        running.emplace_back(Deliver, sink, TheThreadReport(t), &signals, &lanes[t]);
    // All started before the window opens; more threads than cores take turns from here on.
    while (signals.ready.load(std::memory_order_relaxed) < threads) std::this_thread::yield();
    signals.go.store(true, std::memory_order_release);
    std::this_thread::sleep_for(kWindow);
    signals.stop.store(true, std::memory_order_relaxed);
    for (std::thread& thread : running) thread.join();
    double sum = 0;
    for (const Lane& lane : lanes) sum += lane.rate;
    return sum / static_cast<double>(threads);
}

// The rate per thread with `threads` threads over the rate of one thread: the median over
// kRounds rounds of the quotient of two windows, one thread's and then `threads` threads' (in
// odd rounds the other way round). The machine's own speed drifts by a fifth and more over a
// second or two (its other load, its clock), both ways, so neither the best window nor the
// median of each side's windows will do: a round's two windows see the same machine. With
// `threads` 1 it is the figure's own noise.
double Figure(ISensorEvents* sink, std::size_t threads) {
    double ratios[kRounds];
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            const double one = RatePerThread(sink, 1);
            ratios[round] = RatePerThread(sink, threads) / one;
        } else {
            const double several = RatePerThread(sink, threads);
            ratios[round] = several / RatePerThread(sink, 1);
        }
    }
    std::sort(std::begin(ratios), std::end(ratios));
    return ratios[kRounds / 2];
}

void PrintFigures(const char* name, ISensorEvents* sink) {
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    for (const std::size_t threads : kThreadCounts) {
        const double figure = Figure(sink, threads);
        std::printf("threads %s %u %.3f%s\n", name, static_cast<unsigned>(threads), figure,
                    cores < threads + 1 ? " (fewer cores than threads)" : "");
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace vsn::bench

int main() {
    using namespace vsn::bench;
    PrintFigures("sample/library", LibrarySink());
    PrintFigures("sample/baseline", &g_baselineSink);
    return 0;
}
