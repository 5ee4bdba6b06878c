// vsn-latency: the time a sample takes from the sensor service to a receiver in another process,
// over the demo's loopback TCP transport. scripts/bench runs the two sides and merges their lines.
//
//   vsn-latency host INTERVAL_MS COUNT
//     Delivers COUNT samples through the simulated sensor service, one every INTERVAL_MS on a fixed
//     schedule, each carrying its number 1..COUNT in x; the library turns them into records for
//     the RecordServer. Prints "port N" once it listens; after the last sample and StopReceiver,
//     "t0 N NANOSECONDS" per sample (the time just before its delivery) and
//     "cpu MILLISECONDS COUNT" (the process's CPU time over the deliveries, every thread).
//   vsn-latency receiver PORT INTERVAL_MS COUNT
//     Connects, asks for the period and enables the accelerometer; prints "t1 N NANOSECONDS" per
//     sample as it is decoded, once StopReceiver came or the connection ended.
//
// Both sides read std::chrono::steady_clock, one clock for every process of the machine
// (CLOCK_MONOTONIC on Linux, QueryPerformanceCounter on Windows and under Wine), so t1 - t0 is
// the sample's road: the sensor service, the library, the socket and the receiver's decoding.
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/link/record_link.h"
#include "demo/view/record_text.h"
#include "demo/view/wire_format.h"
#include "vexa_sensor_native.h"
#include "vexa_sensor_receiver.h"
#include "vexa_sensor_simulator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using vsn::demo::WireRecord;

constexpr std::int32_t kAccelerometer = 1;
// A generous limit on waiting for the other side, against a hang.
constexpr auto kPeerWait = std::chrono::seconds(60);

std::int64_t Nanoseconds(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// The CPU time of the whole process (every thread, user and kernel), in ms.
std::optional<double> ProcessCpuMs() {
#if defined(_WIN32)
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return std::nullopt;
    const auto ticks = [](const FILETIME& t) {  // 100 ns
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 10000.0;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

std::optional<unsigned long> Number(const char* text, unsigned long lowest, unsigned long highest) {
    unsigned long value = 0;
    const char* end = text + std::strlen(text);
    const auto [last, failure] = std::from_chars(text, end, value);
    if (failure != std::errc{} || last != end || value < lowest || value > highest) return std::nullopt;
    return value;
}

// The host's side. The library's functions take no user data, so the send function finds the
// server here; it is set before any receiver can connect.
vsn::demo::RecordServer* g_server = nullptr;

void VSN_CALL ToReceiver(const SensorMsg* msg) { g_server->Send(vsn::demo::WireBytes(*msg)); }
void VSN_CALL OnSample(float x, float y, float z) { SensorMsgSendAccelerometerEvent(x, y, z, ToReceiver); }
void VSN_CALL OnLog(const char* line) { std::fprintf(stderr, "vsn-latency host: %s\n", line); }

int Host(unsigned long intervalMs, unsigned long count) {
    VsnSimAccelerometer sensor{};
    sensor.size = sizeof sensor;
    sensor.name = "Latency Accelerometer";
    sensor.vendor = "Vexa-Sensor-Native bench";
    sensor.model = "Loopback";
    sensor.minIntervalMs = 1;
    const std::int32_t id = VsnSimInstall() != 0 ? VsnSimAddAccelerometer(&sensor) : 0;
    LoggerSetCallback(OnLog);
    SensorMsgInit(HostEnableSensor, HostSetSensorPeriod);
    if (id == 0 || HostInit() == 0 || HostSetupAccelerometer(OnSample) == 0) {
        std::fprintf(stderr, "vsn-latency host: the simulated accelerometer could not be set up\n");
        return 1;
    }

    vsn::demo::RecordServer::Callbacks callbacks;
    callbacks.request = [](const WireRecord& request) {
        const SensorMsg msg = vsn::demo::FromWireBytes(request);
        SensorMsgHandleMessage(&msg);
    };
    callbacks.note = [](const std::string& line) { std::fprintf(stderr, "vsn-latency host: %s\n", line.c_str()); };
    std::string error;
    auto server = vsn::demo::RecordServer::Start({vsn::demo::kLoopback, 0}, std::nullopt, callbacks, error);
    if (!server) {
        std::fprintf(stderr, "vsn-latency host: %s\n", error.c_str());
        return 1;
    }
    g_server = server.get();
    std::printf("port %u\n", static_cast<unsigned>(server->tcpEndpoint().port));
    std::fflush(stdout);

    for (const auto limit = Clock::now() + kPeerWait; VsnSimIsAttached(id) == 0;) {
        if (Clock::now() > limit) {
            std::fprintf(stderr, "vsn-latency host: no receiver enabled the accelerometer\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<std::int64_t> t0(count + 1);
    const std::chrono::milliseconds interval(intervalMs);
    const auto cpuBefore = ProcessCpuMs();
    const auto start = Clock::now();
    for (unsigned long n = 1; n <= count; ++n) {
        std::this_thread::sleep_until(start + n * interval);
        t0[n] = Nanoseconds(Clock::now());
        VsnSimDeliver(id, static_cast<double>(n), 0.0, 0.0);
    }
    const auto cpuAfter = ProcessCpuMs();
    HostEnableSensor(kAccelerometer, 0);
    SensorMsgSendStopReceiver(ToReceiver);
    server.reset();  // writes what is queued, StopReceiver last, then closes
    if (!cpuBefore || !cpuAfter) {
        std::fprintf(stderr, "vsn-latency host: the process's CPU time could not be read\n");
        return 1;
    }
    for (unsigned long n = 1; n <= count; ++n) std::printf("t0 %lu %lld\n", n, static_cast<long long>(t0[n]));
    std::printf("cpu %.3f %lu\n", *cpuAfter - *cpuBefore, count);
    return 0;
}

// The receiver's side: the records come on the client's thread, the lines are printed at the end.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::vector<std::int64_t> t1;  // by sample number; 0 for none
    unsigned long strays = 0;      // numbers outside 1..COUNT
};

int Receiver(std::uint16_t port, unsigned long intervalMs, unsigned long count) {
    Arrivals arrivals;
    arrivals.t1.assign(count + 1, 0);
    const auto finish = [&arrivals] {
        std::lock_guard lock(arrivals.mutex);
        arrivals.done = true;
        arrivals.ended.notify_all();
    };
    vsn::demo::RecordClient::Callbacks callbacks;
    callbacks.record = [&arrivals, &finish](const WireRecord& record) {
        const auto now = Clock::now();
        VsnRecvEvent event;
        if (VsnRecvDecode(record.data(), record.size(), &event) != VSN_RECV_OK) return;
        if (event.type == VSN_RECV_STOP_RECEIVER) return finish();
        if (event.type != VSN_RECV_ACCELEROMETER_EVENT) return;
        const double n = std::round(event.x);
        std::lock_guard lock(arrivals.mutex);
        if (n >= 1 && n < static_cast<double>(arrivals.t1.size())) {
            arrivals.t1[static_cast<std::size_t>(n)] = Nanoseconds(now);
        } else {
            ++arrivals.strays;
        }
    };
    callbacks.closed = [&finish](const std::string& reason) {
        std::fprintf(stderr, "vsn-latency receiver: the connection ended: %s\n", reason.c_str());
        finish();
    };
    std::string error;
    auto client = vsn::demo::RecordClient::Connect({vsn::demo::kLoopback, port}, callbacks, error);
    if (!client) {
        std::fprintf(stderr, "vsn-latency receiver: %s\n", error.c_str());
        return 1;
    }
    client->Send(vsn::demo::PeriodRequest(kAccelerometer, static_cast<std::uint32_t>(intervalMs)));
    client->Send(vsn::demo::EnableRequest(kAccelerometer));
    bool ended = false;
    {
        // The whole run, and then the limit against a hang.
        std::unique_lock lock(arrivals.mutex);
        const auto limit = std::chrono::milliseconds(intervalMs) * count + kPeerWait;
        ended = arrivals.ended.wait_for(lock, limit, [&arrivals] { return arrivals.done; });
    }
    if (!ended) std::fprintf(stderr, "vsn-latency receiver: the host sent no StopReceiver in time\n");
    client.reset();
    std::lock_guard lock(arrivals.mutex);
    for (unsigned long n = 1; n <= count; ++n) {
        if (arrivals.t1[n] != 0) std::printf("t1 %lu %lld\n", n, static_cast<long long>(arrivals.t1[n]));
    }
    if (arrivals.strays != 0) std::fprintf(stderr, "vsn-latency receiver: %lu strays\n", arrivals.strays);
    return ended ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vsn-latency host INTERVAL_MS COUNT\n"
                 "       vsn-latency receiver PORT INTERVAL_MS COUNT\n"
                 "INTERVAL_MS from 1 to 1000, COUNT from 1 to 1000000\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    const int first = role == "receiver" ? 3 : 2;  // INTERVAL_MS's place
    if ((role != "host" && role != "receiver") || argc != first + 2) return Usage();
    const auto intervalMs = Number(argv[first], 1, 1000);
    const auto count = Number(argv[first + 1], 1, 1000000);
    if (!intervalMs || !count) return Usage();
    if (role == "host") return Host(*intervalMs, *count);
    const auto port = Number(argv[2], 1, 65535);
    if (!port) return Usage();
    return Receiver(static_cast<std::uint16_t>(*port), *intervalMs, *count);
}
