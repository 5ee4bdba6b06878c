// The delivery gate's contract, checked as it runs: once a disable has returned, no sample runs
// (on any thread but those that disabled from inside a sample, which return into it) until the
// next enable. Notifier threads make passes without pause; a controller enables, lets them run,
// disables, and says so; every pass reads, at its end, whether a disable returned since the last
// enable, and counts itself when one has. One notifier disables from inside some of its passes.
//
// A sanitizer does not model a store overtaking a later load, so it cannot see a missing
// barrier; this program can, as it runs on the processor. Built twice: with the library's gate,
// where it must count nothing, and with the process-wide barrier left out (without_barrier.cpp),
// where it should count samples that ran after a disable returned.
//
// A run makes CYCLES enables and disables, or as many as fit in its time (10 s), whichever is
// fewer: a slow, loaded machine makes fewer cycles and checks as much in each.
//
//   vsn_gate_contract [CYCLES]   exit 0 when no sample ran after a disable, 1 when some did
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/thread_passes.h"
#include "host/delivery_gate.h"

namespace {

using vsn::DeliveryGate;

DeliveryGate g_gate;
// The controller's cycle numbers: of its last enable, and of its last disable that returned.
std::atomic<std::uint64_t> g_enabled{0};
std::atomic<std::uint64_t> g_disabled{0};
std::atomic<bool> g_stop{false};
std::atomic<std::uint64_t> g_late{0};    // samples that ran after a disable returned
std::atomic<std::uint64_t> g_passes{0};  // samples that ran
std::atomic<std::uint64_t> g_inner{0};   // disables from inside a sample that returned

// A request applied as HostEnableSensor applies it, the platform's attachment left out.
void Request(bool enable) {
    const vsn::Exemption exemption;
    DeliveryGate::Request request;
    const bool applies = g_gate.Ask(enable, request);
    if (!enable) g_gate.WaitForCallsInProgress();
    if (!applies) return;
    do {
        bool wasOpen = false;
        if (request.enable) g_gate.OpenFor(request, wasOpen);
    } while (!g_gate.FinishOrNext(request));
}

// A short wait that keeps the processor: a yield would hand it to any other work on the machine.
void Spin(int rounds) {
    std::atomic<int> spin{0};
    while (spin.load(std::memory_order_relaxed) < rounds)
        spin.store(spin.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A sample's work: long enough that a pass that began late is still running when the controller
// says its disable returned.
void Work() { Spin(256); }

// Lines that every notifier writes before each pass: the writes miss, so the pass's own store
// waits behind them in the processor's store queue while its load of the gate goes ahead. That
// widens the window in which a gate without its barrier lets a pass slip past a disable.
struct alignas(64) Line {
    std::atomic<std::uint64_t> value;
};
Line g_contended[32];

void DelayStores(std::uint64_t n) {
    for (Line& line : g_contended) line.value.store(n, std::memory_order_relaxed);
}

void Notify(bool disablesInside) {
    std::uint64_t local = 0, late = 0;
    for (std::uint64_t n = 0; !g_stop.load(std::memory_order_relaxed); ++n) {
        DelayStores(n);
        // Room for the controller where the notifiers outnumber the processors.
        if (n % 64 == 0) std::this_thread::yield();
        const DeliveryGate::Pass pass(g_gate);
        if (!pass) continue;
        ++local;
        Work();
        if (disablesInside && n % 1024 == 0) {
            // Its own pass goes on after its disable, as the contract allows: not checked.
            Request(false);
            g_inner.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const std::uint64_t enabled = g_enabled.load();
        if (g_disabled.load() >= enabled) ++late;
    }
    g_passes.fetch_add(local);
    g_late.fetch_add(late);
}

}  // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::atol(argv[1]) : 20000;
    if (cycles <= 0) {
        std::fprintf(stderr, "vsn_gate_contract: CYCLES is a positive number\n");
        return 2;
    }
    std::vector<std::thread> notifiers;
    for (int i = 0; i < 4; ++i) notifiers.emplace_back(Notify, i == 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uint64_t cycle = 1;
    for (; cycle <= static_cast<std::uint64_t>(cycles) && std::chrono::steady_clock::now() < end; ++cycle) {
        g_enabled.store(cycle);
        Request(true);
        Spin(20000);
        Request(false);
        g_disabled.store(cycle);
        // Time for a late sample to show itself before the next enable.
        Spin(400);
    }
    g_stop.store(true);
    for (std::thread& notifier : notifiers) notifier.join();
    std::printf("cycles %llu samples %llu inner_disables %llu late %llu\n", static_cast<unsigned long long>(cycle - 1),
                static_cast<unsigned long long>(g_passes.load()), static_cast<unsigned long long>(g_inner.load()),
                static_cast<unsigned long long>(g_late.load()));
    return g_late.load() == 0 ? 0 : 1;
}
