// vsn_bench_threads: the sample path delivered from several threads at once to one sink, as the
// platform's threads deliver to a sensor's sink. For the library's sink (one record, so one
// delivery gate) and for the hand-written baseline sink, it times kThreads threads, each with a
// report of its own, against one thread, and prints each side's throughput per thread:
//   threads sample/library 1 thread 41.2 Mops/s per thread; 4 threads 12.3 Mops/s per thread (0.30 of one)
// What is lost from one thread to four is what the threads cost each other. Every library
// notification enters and leaves the record's gate, an atomic counter that each core must then
// take over in turn, so the library's figure shows the contention on that one cache line; the
// baseline writes nothing shared, and stays near 1.00 of one while there are cores enough.
// Timed by the wall clock (callgrind runs threads one at a time), so a figure for reading, not
// a gate: noisy, and lower where there are fewer cores than threads, which then take turns.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "baseline_sink.h"
#include "com/identifiers.h"
#include "common/sensor_handles.h"
#include "host/host_state_testing.h"
#include "host/sensor_event_handler.h"
#include "minimal_report.h"
#include "receivers.h"

namespace vsn::bench {
namespace {

constexpr std::size_t kThreads = kThreadReports;
// Notifications between two looks at the stop signal.
constexpr std::int64_t kBatch = 256;
// Each figure is the best of kRounds windows, the least disturbed by the rest of the machine:
// about a second for the whole run.
constexpr auto kWindow = std::chrono::milliseconds(50);
constexpr int kRounds = 5;

// Every object the delivering threads touch is on cache lines of its own, so that the only line
// they share and write is the one the library's side writes: its record's, with the gate.
struct alignas(64) PaddedRecord {
    SensorRecord record;
};

PaddedRecord g_padded;
BaselineSink g_baselineSink(ReceiveSample);

// The library's sink on a record of handle 1 with its gate open, as an enable leaves it. The
// record's holder keeps the sink alive for the rest of the process.
ISensorEvents* LibrarySink() {
    SensorRecord& record = g_padded.record;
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

// Notifications per second and thread with `threads` threads delivering to `sink`: the mean over
// the threads of one window, the best of kRounds.
double RatePerThread(ISensorEvents* sink, std::size_t threads) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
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
        if (sum / static_cast<double>(threads) > best) best = sum / static_cast<double>(threads);
    }
    return best;
}

void PrintFigure(const char* name, ISensorEvents* sink) {
    const double one = RatePerThread(sink, 1);
    const double several = RatePerThread(sink, kThreads);
    std::printf("threads %s 1 thread %.1f Mops/s per thread; %zu threads %.1f Mops/s per thread (%.2f of one)\n", name,
                one / 1e6, kThreads, several / 1e6, several / one);
    std::fflush(stdout);
}

}  // namespace
}  // namespace vsn::bench

int main() {
    using namespace vsn::bench;
    PrintFigure("sample/library", LibrarySink());
    PrintFigure("sample/baseline", &g_baselineSink);
    return 0;
}
