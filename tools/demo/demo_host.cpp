#include "demo/demo_host.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "demo/console.h"
#include "demo/demo_events.h"
#include "demo/library_exports.h"
#include "demo/receiver.h"
#include "demo/receiver_commands.h"
#include "demo/record_text.h"
#include "demo/simulation.h"

namespace vsn::demo {

namespace {

constexpr std::int32_t kAccelerometer = 1;  // the handle HostSetupAccelerometer registers

// What the host's C functions reach: they carry no user data, so it lives here, set up before
// the library can call any of them.
struct HostWiring {
    LibraryExports exports;
    Console* console = nullptr;
    Receiver* receiver = nullptr;
    DemoEvents* events = nullptr;
    std::uint64_t sampleLimit = 0;  // 0: none
    std::uint64_t leaveAfter = 0;   // 0: the sensor stays
    std::atomic<std::uint64_t> samplesSeen{0};
    std::atomic<std::uint64_t> samplesDropped{0};
    Simulation* simulation = nullptr;  // with --simulate; used on the host thread only
};
HostWiring g_host;

// LogCallback: on the calling thread, which is the sensor's for lines of the sample path.
void OnLog(const char* line) { g_host.console->Log(line); }

// SensorMsgSendFn: the host's transport to the receiver.
void ToReceiver(const SensorMsg* msg) { g_host.receiver->Receive(*msg); }

// AccelerometerSampleFn, on the sensor service's thread. Past the sample limit the host stops
// forwarding, so the receiver gets exactly the samples asked for. At the scenario's count the
// host thread is told to make the sensor leave (not done here, on the service's thread).
void OnSample(float x, float y, float z) {
    const std::uint64_t number = g_host.samplesSeen.fetch_add(1, std::memory_order_relaxed) + 1;
    if (number == g_host.leaveAfter) g_host.events->LeaveDue();
    if (g_host.sampleLimit != 0 && number > g_host.sampleLimit) {
        g_host.samplesDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_host.exports.SensorMsgSendAccelerometerEvent(x, y, z, ToReceiver);
    if (number == g_host.sampleLimit) g_host.events->SampleLimitReached();
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Handles one line typed in --interactive mode; false when it asks to stop.
bool Obey(const std::string& line, Receiver& receiver, Console& console) {
    const Command command = ParseCommand(line);
    switch (command.kind) {
        case Command::Kind::Enable: receiver.Send(EnableRequest(kAccelerometer)); return true;
        case Command::Kind::Disable: receiver.Send(DisableRequest(kAccelerometer)); return true;
        case Command::Kind::Period: receiver.Send(PeriodRequest(kAccelerometer, command.value)); return true;
        case Command::Kind::Orientation:
            // The display orientation is the host's to know, not the receiver's: a host call.
            g_host.exports.HostSetOrientation(command.value);
            console.Note("host: display orientation " + std::to_string(command.value));
            return true;
        case Command::Kind::Help: console.Note(CommandsUsage()); return true;
        case Command::Kind::Quit: return false;
        case Command::Kind::Blank: return true;
        case Command::Kind::Invalid:
            console.Error(command.error);
            console.Note(CommandsUsage());
            return true;
    }
    return true;
}

// Waits until a limit is reached or the input asks to stop, obeying typed requests meanwhile.
void PlayReceiver(const Options& options, DemoEvents& events, Receiver& receiver, Console& console) {
    using Clock = DemoEvents::Clock;
    std::optional<Clock::time_point> deadline;
    if (const std::optional<double> limit = TimeLimit(options)) {
        deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*limit));
    }
    for (;;) {
        const DemoEvents::Event event = events.Next(deadline);
        // The scenario's sensor leaves, and with it the run ends.
        if (event.kind == DemoEvents::Event::Kind::Leave) return g_host.simulation->Leave(console);
        if (event.kind != DemoEvents::Event::Kind::Line) return;
        if (!Obey(event.line, receiver, console)) return;
    }
}

// The first line: which library, which sensor, how long.
std::string Introduction(const Options& options) {
    std::string text = "demo: " + options.library + " loaded; sensor: " +
                       (options.source == SensorSource::Simulated ? "simulated" : "the platform's");
    if (!options.replayFile.empty()) text += ", replaying " + options.replayFile;
    if (options.scenario != nullptr) text += std::string("; scenario ") + options.scenario->name;
    text += "; the receiver asks for " + std::to_string(options.periodMs) + " ms";
    if (options.samples) text += "; stops after " + std::to_string(*options.samples) + " samples";
    if (const std::optional<double> limit = TimeLimit(options)) text += "; stops after " + Seconds(*limit);
    if (options.interactive) text += "; stops on 'quit' or the end of input";
    return text;
}

// Step 4 of demo_host.h; false, with the reason printed, when the host cannot go on.
bool SetUpHost(const Options& options, Console& console) {
    g_host.exports.SensorMsgInit(g_host.exports.HostEnableSensor, g_host.exports.HostSetSensorPeriod);
    if (g_host.exports.HostInit() != 1) {
        console.Error(g_host.simulation != nullptr ? "HostInit failed"
                                                   : "HostInit failed: the platform offers no sensor service here "
                                                     "(--simulate brings the simulated one)");
        return false;
    }
    g_host.exports.HostSetOrientation(options.orientation);
    if (g_host.exports.HostSetupAccelerometer(OnSample) != 1) {
        console.Error("HostSetupAccelerometer failed: no usable accelerometer");
        return false;
    }
    return true;
}

std::string Summary(const Receiver& receiver, const RawRecordFile* raw, const Options& options, double elapsed) {
    std::string text =
        "demo: " + std::to_string(receiver.samplesReceived()) + " samples received in " + Seconds(elapsed);
    if (const std::uint64_t dropped = g_host.samplesDropped.load()) {
        text += ", " + std::to_string(dropped) + " more not forwarded after the limit";
    }
    if (raw != nullptr) text += ", " + std::to_string(raw->records()) + " records written to " + options.rawFile;
    return text;
}

}  // namespace

int RunDemo(const Options& options) {
    static Console console;  // the library keeps the log callback that writes to it to the end
    std::string error;
    const std::optional<LibraryExports> exports = LoadLibraryExports(options.library, error);
    if (!exports) {
        console.Error("cannot load the library: " + error);
        return 1;
    }
    std::unique_ptr<RawRecordFile> raw;
    if (!options.rawFile.empty() && !(raw = RawRecordFile::Open(options.rawFile, error))) {
        console.Error(error);
        return 1;
    }
    Receiver receiver(console, raw.get(), [](const SensorMsg& msg) { g_host.exports.SensorMsgHandleMessage(&msg); });
    const auto events = std::make_shared<DemoEvents>();
    g_host.exports = *exports;
    g_host.console = &console;
    g_host.receiver = &receiver;
    g_host.events = events.get();
    g_host.sampleLimit = options.samples.value_or(0);
    console.Note(Introduction(options));
    g_host.exports.LoggerSetCallback(OnLog);
    std::optional<Simulation> simulation;
    if (options.source == SensorSource::Simulated) {
        if (!simulation.emplace(options).Start(console)) return 1;
        g_host.simulation = &*simulation;
        if (options.scenario != nullptr) g_host.leaveAfter = options.scenario->leaveAfter;
    }
    if (!SetUpHost(options, console)) {
        if (simulation) simulation->Finish(console);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    receiver.Send(EnableRequest(kAccelerometer));
    receiver.Send(PeriodRequest(kAccelerometer, options.periodMs));
    if (options.interactive) {
        console.Note(std::string("interactive: ") + CommandsUsage());
        ReadCommandsInBackground(events);
    }
    PlayReceiver(options, *events, receiver, console);
    receiver.Send(DisableRequest(kAccelerometer));
    g_host.exports.SensorMsgSendReattach(kAccelerometer, ToReceiver);
    g_host.exports.SensorMsgSendStopReceiver(ToReceiver);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    console.Note(Summary(receiver, raw.get(), options, elapsed));
    if (simulation) simulation->Finish(console);
    if (raw && !raw->Close(error)) {
        console.Error(error);
        return 1;
    }
    return 0;
}

}  // namespace vsn::demo
