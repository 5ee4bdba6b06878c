#include "demo/host/demo_host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "demo/host/accelerometer_list.h"
#include "demo/host/console.h"
#include "demo/host/demo_events.h"
#include "demo/host/library_exports.h"
#include "demo/host/receiver.h"
#include "demo/host/receiver_commands.h"
#include "demo/host/simulation.h"
#include "demo/host/terminal.h"
#include "demo/host/viewer.h"
#include "demo/link/record_link.h"
#include "demo/view/number_text.h"
#include "demo/view/output_file.h"
#include "demo/view/record_text.h"
#include "demo/view/summary_text.h"
#include "text/escaped_text.h"

namespace vsn::demo {

namespace {

constexpr std::int32_t kAccelerometer = 1;  // the handle HostSetupAccelerometer registers

// How often the live view's block is drawn again.
constexpr std::chrono::milliseconds kRedrawEvery{100};

// What the host's C functions reach: they carry no user data, so it lives here, set up before
// the library can call any of them.
struct HostWiring {
    LibraryExports exports;
    Console* console = nullptr;
    Receiver* receiver = nullptr;    // the receiver in this process, or
    RecordServer* server = nullptr;  // those of other processes, with --serve
    DemoEvents* events = nullptr;
    std::uint64_t sampleLimit = 0;  // 0: none
    std::uint64_t leaveAfter = 0;   // 0: the sensor stays
    std::atomic<std::uint64_t> samplesSeen{0};
    std::atomic<std::uint64_t> samplesDropped{0};
    std::atomic<bool> sensorLeft{false};            // the library has logged the accelerometer's leave
    std::atomic<std::uint32_t> minimumPeriodMs{0};  // as the library logged it; 0: not yet
    Simulation* simulation = nullptr;               // with --simulate; used on the host thread only
    bool remote = false;                            // --connect: the host is another process
};
HostWiring g_host;

// The library's line of the accelerometer's leave: a host learns of it only through the log.
constexpr char kLeaveLine[] = "Sensor 1 has disappeared";

// The library's line of the sensor's minimum period, followed by the ms.
constexpr char kMinimumLine[] = "Minimum sample period is ";

// LogCallback: on the calling thread, which is the sensor's for lines of the sample path.
void OnLog(const char* line) {
    if (line != nullptr && std::strcmp(line, kLeaveLine) == 0) g_host.sensorLeft.store(true);
    if (line != nullptr && std::strncmp(line, kMinimumLine, sizeof kMinimumLine - 1) == 0) {
        const char* const digits = line + sizeof kMinimumLine - 1;
        const char* const end = digits + std::strlen(digits);
        std::uint32_t ms = 0;
        const auto [stop, error] = std::from_chars(digits, end, ms);
        if (error == std::errc() && stop == end) g_host.minimumPeriodMs.store(ms);
    }
    g_host.console->Log(line);
}

// SensorMsgSendFn: the host's transport to the receiver.
void ToReceiver(const SensorMsg* msg) {
    if (g_host.server != nullptr) return g_host.server->Send(WireBytes(*msg));
    g_host.receiver->Receive(*msg);
}

// A request off the transport, into a record of the host's own for the library.
void ToLibrary(const WireRecord& request) {
    const SensorMsg msg = FromWireBytes(request);
    g_host.exports.SensorMsgHandleMessage(&msg);
}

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

// The console's line of a bad command, and the hint for an unknown one.
std::string CommandError(const Command& command) {
    return command.error.rfind("unknown command", 0) == 0 ? command.error + "; try help" : command.error;
}

// What the host thread does after a typed line.
struct Step {
    bool quit = false;
    std::optional<std::uint32_t> waitMs;
};

// Handles one line typed in --interactive mode.
Step Obey(const std::string& line, Receiver& receiver, Viewer& viewer, Console& console) {
    const Command command = ParseCommand(line);
    switch (command.kind) {
        case Command::Kind::Enable: receiver.Send(EnableRequest(kAccelerometer)); break;
        case Command::Kind::Disable: receiver.Send(DisableRequest(kAccelerometer)); break;
        case Command::Kind::Period: receiver.Send(PeriodRequest(kAccelerometer, command.value)); break;
        case Command::Kind::Orientation:
            // The display orientation is the host's to know, not the receiver's: a host call.
            if (g_host.remote) {
                console.Error("the display orientation is the host's: set it at the host's console");
                break;
            }
            g_host.exports.HostSetOrientation(command.value);
            viewer.OrientationSet(command.value);
            console.Note("host: display orientation " + std::to_string(command.value));
            break;
        case Command::Kind::Status:
            console.Note(receiver.askedEnabled() ? "status: sensor enabled, as the receiver asked last"
                                                 : "status: sensor disabled, as the receiver asked last");
            for (const std::string& status : viewer.StatusLines()) console.Note("status: " + status);
            break;
        case Command::Kind::Wait: return {false, command.value};
        case Command::Kind::Help: {
            std::string help = CommandsHelp();
            help.pop_back();  // its last line break: Note ends the line
            console.Note("commands:\n" + help);
            break;
        }
        case Command::Kind::Quit: return {true, std::nullopt};
        case Command::Kind::Blank: break;
        case Command::Kind::Invalid: console.Error(CommandError(command)); break;
    }
    return {};
}

// What the receiver's run shows, and how its typed commands come.
struct RunView {
    bool live = false;
    bool echoCommands = false;  // write each command taken as "> <line>" (input is not a terminal)
};

// How the receiver's run ended.
enum class RunEnd {
    Done,           // a limit reached, or a request to stop (quit, Ctrl-C, the end of input)
    NoMoreSamples,  // the source can give no more: the trace has ended, the sensor has left, ...
    OutputFailed,   // a write of the run's output failed
};

// Why no more samples can come, for the run; null while they can. A sensor that leaves ends any
// run; the rest end a run that waits for --samples, which would wait for ever.
const char* WhyNoMoreSamples(const Options& options, const Receiver& receiver, bool inputOpen) {
    if (g_host.sensorLeft.load()) return "the sensor has left";
    if (!options.samples || g_host.simulation == nullptr) return nullptr;
    if (g_host.simulation->StreamEnded()) {
        return options.replayFile.empty() ? "the sensor's stream has stopped" : "the trace has ended";
    }
    // The enable failed, and no typed request can ask again.
    if (!inputOpen && receiver.askedEnabled() && !g_host.simulation->SinkAttached()) {
        return "the sensor could not be enabled";
    }
    return nullptr;
}

// "demo: the trace has ended: 1 of 3 samples received".
RunEnd SamplesStopped(const Options& options, const Receiver& receiver, Console& console, const char* why) {
    std::string line = std::string("demo: ") + why + ": ";
    if (options.samples) {
        line += std::to_string(receiver.samplesReceived()) + " of " + CountOf(*options.samples, "sample", "samples");
    } else {
        line += CountOf(receiver.samplesReceived(), "sample", "samples");
    }
    console.Note(line + " received");
    return RunEnd::NoMoreSamples;
}

bool OutputFailed(Console& console, const Viewer& viewer, const RawRecordFile* raw) {
    return console.Failure(stdout) || console.Failure(stderr) || viewer.CsvFailure() ||
           (raw != nullptr && raw->failure());
}

// Waits until a limit is reached or the input asks to stop, obeying typed requests meanwhile,
// and redraws the live view's block as it goes. The end of input ends the run when neither
// --samples nor --seconds is given; otherwise the run goes on until they are reached, unless
// only --samples is given and the receiver has disabled the sensor: then no more can come. It
// looks every kRedrawEvery at what nothing tells it of: no more samples can come
// (WhyNoMoreSamples), or an output has failed; either ends the run.
RunEnd PlayReceiver(const Options& options, const RunView& view, DemoEvents& events, Receiver& receiver, Viewer& viewer,
                    Console& console, const RawRecordFile* raw) {
    using Clock = DemoEvents::Clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (const std::optional<double> limit = TimeLimit(options)) {
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*limit));
    }
    Clock::time_point waitUntil = start;  // a `wait` under way: no input taken before then
    Clock::time_point nextRedraw = start + kRedrawEvery;
    bool inputOpen = options.interactive;
    for (;;) {
        std::optional<Clock::time_point> wake = deadline;
        const auto wakeBy = [&](Clock::time_point time) {
            if (!wake || time < *wake) wake = time;
        };
        wakeBy(nextRedraw);
        const bool waiting = Clock::now() < waitUntil;
        if (waiting) wakeBy(waitUntil);
        const DemoEvents::Event event = events.Next(wake, inputOpen && !waiting);
        switch (event.kind) {
            // The scenario's sensor leaves, and with it the run ends.
            case DemoEvents::Event::Kind::Leave:
                g_host.simulation->Leave(console);
                return SamplesStopped(options, receiver, console, "the sensor has left");
            case DemoEvents::Event::Kind::SampleLimit: return RunEnd::Done;
            case DemoEvents::Event::Kind::Interrupt: console.Note("demo: interrupted"); return RunEnd::Done;
            case DemoEvents::Event::Kind::HostGone:
                return SamplesStopped(options, receiver, console, event.line.c_str());
            case DemoEvents::Event::Kind::InputClosed:
                inputOpen = false;
                if (!options.samples && !options.seconds) return RunEnd::Done;
                if (!options.seconds && !receiver.askedEnabled()) {
                    console.Note("demo: the input has ended with the sensor disabled: no more samples can come");
                    return RunEnd::Done;
                }
                break;
            case DemoEvents::Event::Kind::Line: {
                if (view.echoCommands) console.Note(kPrompt + text::Escaped(event.line));
                const Step step = Obey(event.line, receiver, viewer, console);
                if (step.quit) return RunEnd::Done;
                if (step.waitMs) waitUntil = Clock::now() + std::chrono::milliseconds(*step.waitMs);
                break;
            }
            case DemoEvents::Event::Kind::TimeLimit: break;
        }
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline) return RunEnd::Done;
        if (now >= nextRedraw) {
            if (OutputFailed(console, viewer, raw)) return RunEnd::OutputFailed;
            if (const char* why = WhyNoMoreSamples(options, receiver, inputOpen)) {
                return SamplesStopped(options, receiver, console, why);
            }
            if (view.live) console.ShowStatus(viewer.StatusLines());
            nextRedraw = now + kRedrawEvery;
        }
    }
}

// The first line: which library, which sensor, how long.
std::string Introduction(const Options& options) {
    std::string text = options.connect
                           ? "demo: the receiver of the host at " + EndpointText(*options.connect)
                           : "demo: " + options.library + " loaded; sensor: " +
                                 (options.source == SensorSource::Simulated ? "simulated" : "the platform's");
    if (!options.replayFile.empty()) text += ", replaying " + options.replayFile;
    if (options.scenario != nullptr) text += std::string("; scenario ") + options.scenario->name;
    if (!options.serve) text += "; the receiver asks for " + std::to_string(options.periodMs) + " ms";
    if (options.samples) text += "; stops after " + std::to_string(*options.samples) + " samples";
    if (const std::optional<double> limit = TimeLimit(options)) text += "; stops after " + Seconds(*limit);
    if (options.interactive) {
        text += options.samples || options.seconds ? "; or on 'quit'" : "; stops on 'quit' or the end of input";
    }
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
    // The library logs the call by the name of its general form.
    console.Note(
        "host: HostSetupAccelerometer: the library sets up the accelerometer as sensor 1 (its log: "
        "HostSetupSensor)");
    if (g_host.exports.HostSetupAccelerometer(OnSample) != 1) {
        console.Error("HostSetupAccelerometer failed: no usable accelerometer");
        return false;
    }
    return true;
}

// "demo: 42 samples received in 4.20 s, ..." and the rate and interval lines below it; `raw`
// when its records were written.
std::string Summary(const Receiver& receiver, const RawRecordFile* raw, double elapsed, const RunSummary& summary) {
    std::string text =
        "demo: " + CountOf(receiver.samplesReceived(), "sample", "samples") + " received in " + Seconds(elapsed);
    if (const std::uint64_t dropped = g_host.samplesDropped.load()) {
        text += ", " + std::to_string(dropped) + " more not forwarded after the limit";
    }
    if (raw != nullptr) text += ", " + CountOf(raw->records(), "record", "records") + " written to " + raw->name();
    for (const std::string& line : SummaryLines(summary)) text += "\n" + line;
    return text;
}

// The simulation's closing lines and its balance; `sensorInUse`: the library set one up.
void FinishSimulation(Simulation& simulation, const Options& options, Console& console, bool sensorInUse) {
    const VsnSimCensus alive = simulation.Finish(console, options.verbose);
    console.Note("simulator: " + BalanceSentence(alive, sensorInUse));
}

// One of the run's outputs at its end.
struct FinishedOutput {
    std::string name;                          // as the lines give it
    WriteFailure failure;                      // of its own writes
    bool inPlace;                              // written where it goes as it came: nothing to put in place
    std::string line;                          // the note once it is written, without "demo: "; empty: none
    std::function<bool(std::string&)> commit;  // puts it in place
    bool written = false;
};

std::string PlotTitle(const Options& options) {
    std::string title = "vexa-sensor-demo: ";
    if (!options.replayFile.empty()) return title + "the trace " + options.replayFile + ", replayed";
    return title + (options.source == SensorSource::Simulated ? "the simulated accelerometer" : "the accelerometer");
}

// "cannot write run.csv: No space left on device".
std::string CannotWrite(const std::string& name, const WriteFailure& failure) {
    return "cannot write " + name + ": " + FailureReason(failure);
}

// Whether every write to standard output and standard error went; when one failed, its line
// (none for a pipe whose reader has gone).
bool StreamsWritten(Console& console) {
    bool written = true;
    for (const auto& [stream, name] : {std::pair{stdout, "standard output"}, std::pair{stderr, "standard error"}}) {
        const WriteFailure failure = console.Failure(stream);
        if (failure && !failure.pipeClosed) console.Error(CannotWrite(name, failure));
        written = written && !failure;
    }
    return written;
}

// --list: the accelerometers on offer, through the Sensor API, with none set up.
int ListAccelerometersOnOffer(const Options& options, Console& console) {
    const VtConsole utf8(stdout);  // the names as the platform spells them
    console.Note(std::string("demo: the accelerometers of ") + (options.source == SensorSource::Simulated
                                                                    ? "the simulated sensor service"
                                                                    : "the platform's sensor service"));
    std::optional<Simulation> simulation;
    if (options.source == SensorSource::Simulated && !simulation.emplace(options).Start(console)) return 1;
    const AccelerometerListing listing = ListAccelerometers();
    const std::vector<std::string> lines = ListingLines(listing);
    if (listing.outcome == AccelerometerListing::Outcome::Failed) {
        console.Error(lines.front());
    } else {
        for (const std::string& line : lines) console.Record(line.c_str());
    }
    if (simulation) simulation->Finish(console, options.verbose);
    const bool written = StreamsWritten(console);
    return listing.outcome == AccelerometerListing::Outcome::Failed || !written ? 1 : 0;
}

// Whether the run asks for the live view: --live, or a terminal to show it on.
bool WantsLive(const Options& options, std::FILE* view) {
    return options.view == ViewMode::Live || (options.view == ViewMode::Auto && IsTerminal(view));
}

// Where the records and the status block go, and whether the view is live.
Console::Layout ChooseLayout(const Options& options, const VtConsole& vt, std::FILE* view) {
    Console::Layout layout;
    layout.view = view;
    layout.live = WantsLive(options, view) && vt.enabled();
    layout.prompt = layout.live && options.interactive && IsTerminal(stdin);
    layout.notesOnView = view == stderr || IsTerminal(stderr);
    return layout;
}

// The host's side of a run: the log routed, the simulated service started when asked, the library
// set up (step 4 of demo_host.h); false, with the reason printed and the simulation finished, when
// the host cannot go on.
bool StartSensor(const Options& options, Console& console, std::optional<Simulation>& simulation) {
    g_host.exports.LoggerSetCallback(OnLog);
    if (options.source == SensorSource::Simulated) {
        if (!simulation.emplace(options).Start(console)) return false;
        g_host.simulation = &*simulation;
        if (options.scenario != nullptr) g_host.leaveAfter = options.scenario->leaveAfter;
    }
    if (SetUpHost(options, console)) return true;
    if (simulation) FinishSimulation(*simulation, options, console, false);
    return false;
}

// --connect: the records off the transport to the receiver, as the library's send function
// hands them over in one process; past --samples, samples are no longer shown. The host's end,
// its StopReceiver or the connection's, ends the run.
std::unique_ptr<RecordClient> ConnectToHost(const Endpoint& host, Receiver& receiver,
                                            const std::shared_ptr<DemoEvents>& events, std::string& error) {
    RecordClient::Callbacks callbacks;
    callbacks.record = [&receiver, events](const WireRecord& record) {
        const VsnRecvEvent decoded = DecodeRecord(record);
        if (decoded.type == VSN_RECV_ACCELEROMETER_EVENT) {
            const std::uint64_t number = g_host.samplesSeen.fetch_add(1, std::memory_order_relaxed) + 1;
            if (g_host.sampleLimit != 0 && number > g_host.sampleLimit) {
                g_host.samplesDropped.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            receiver.Receive(record);
            if (number == g_host.sampleLimit) events->SampleLimitReached();
            return;
        }
        receiver.Receive(record);
        if (decoded.type == VSN_RECV_STOP_RECEIVER) events->HostGone("the host has stopped the receiver");
    };
    callbacks.closed = [events](const std::string& why) { events->HostGone("the host's connection ended: " + why); };
    return RecordClient::Connect(host, std::move(callbacks), error);
}

// --serve: waits until a limit is reached, the scenario's sensor leaves or the console says quit,
// while receivers of other processes come and go; the console sets the display orientation.
void ServeUntilDone(const Options& options, DemoEvents& events, Console& console) {
    using Clock = DemoEvents::Clock;
    std::optional<Clock::time_point> deadline;
    if (const std::optional<double> limit = TimeLimit(options)) {
        deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*limit));
    }
    bool inputOpen = options.interactive;
    for (;;) {
        const DemoEvents::Event event = events.Next(deadline, inputOpen);
        switch (event.kind) {
            case DemoEvents::Event::Kind::Leave: return g_host.simulation->Leave(console);
            case DemoEvents::Event::Kind::SampleLimit:
            case DemoEvents::Event::Kind::TimeLimit: return;
            case DemoEvents::Event::Kind::Interrupt: return console.Note("demo: interrupted");
            case DemoEvents::Event::Kind::HostGone: break;
            case DemoEvents::Event::Kind::InputClosed:
                inputOpen = false;
                if (!options.samples && !options.seconds) return;
                break;
            case DemoEvents::Event::Kind::Line: {
                const Command command = ParseCommand(event.line);
                if (command.kind == Command::Kind::Quit) return;
                if (command.kind == Command::Kind::Orientation) {
                    g_host.exports.HostSetOrientation(command.value);
                    console.Note("host: display orientation " + std::to_string(command.value));
                } else if (command.kind != Command::Kind::Blank) {
                    console.Error(
                        "the host's console takes 'orientation N' and 'quit'; the receivers ask for the rest");
                }
                break;
            }
        }
    }
}

// --serve: the host alone, its receivers in other processes.
int ServeReceivers(const Options& options, Console& console) {
    std::string error;
    std::optional<LibraryExports> exports;
    if (!options.connect && !(exports = LoadLibraryExports(options.library, error))) {
        console.Error("cannot load the library: " + error);
        return 1;
    }
    const auto events = std::make_shared<DemoEvents>();
    const ConsoleInterrupt interrupts([events] { events->Interrupt(); });  // Ctrl-C ends it as quit does
    g_host.exports = *exports;
    g_host.console = &console;
    g_host.events = events.get();
    g_host.sampleLimit = options.samples.value_or(0);
    console.Note(Introduction(options));
    std::optional<Simulation> simulation;
    if (!StartSensor(options, console, simulation)) return 1;
    std::unique_ptr<RecordServer> server =
        RecordServer::Start(*options.serve, options.http,
                            {ToLibrary, [](const std::string& line) { g_host.console->Note("demo: " + line); }}, error);
    if (!server) {
        console.Error(error);
        if (simulation) FinishSimulation(*simulation, options, console, true);
        return 1;
    }
    g_host.server = server.get();
    console.Note("demo: serving receivers on " + EndpointText(server->tcpEndpoint()));
    if (const std::optional<Endpoint> http = server->httpEndpoint()) {
        console.Note("demo: serving browsers on http://" + EndpointText(*http) + "/");
    }
    if (options.interactive) {
        console.Note("interactive: orientation N sets the display orientation; quit ends the run");
        ReadCommandsInBackground(events);
    }
    ServeUntilDone(options, *events, console);

    // The host ends the run: the sensor off, then every receiver told, before the last writes.
    g_host.exports.HostEnableSensor(kAccelerometer, 0);
    g_host.exports.SensorMsgSendStopReceiver(ToReceiver);
    server.reset();
    g_host.server = nullptr;
    const std::uint64_t sent = g_host.samplesSeen.load() - g_host.samplesDropped.load();
    console.Note("demo: " + CountOf(sent, "sample", "samples") + " sent to receivers");
    if (simulation) FinishSimulation(*simulation, options, console, true);
    return 0;
}

}  // namespace

int RunDemo(const Options& options) {
    // Never destroyed: the library keeps the log callback that writes to it, and the thread
    // that reads the console's input reaches it, for the life of the process.
    static Console& console = *new Console;
    BufferStandardStreams();  // the console flushes each line and each redraw
#ifndef _WIN32
    // A pipe whose reader has gone is a write that fails (EPIPE), so that the run ends as it
    // ends on Windows: closed properly, without a line, exit 1.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (options.list) return ListAccelerometersOnOffer(options, console);
    if (options.serve) return ServeReceivers(options, console);

    // Ctrl-C and the console's closing end the run as `quit` does; declared before the console's
    // modes are changed, so that a close holds the process until they are put back.
    const auto events = std::make_shared<DemoEvents>();
    const ConsoleInterrupt interrupts([events] { events->Interrupt(); });

    // Standard output may carry the CSV or the raw records; then the view goes to standard error.
    std::FILE* const view = options.csvFile == kStandardOutput || options.rawFile == kStandardOutput ? stderr : stdout;
    const VtConsole vt(view);
    Console::Layout layout = ChooseLayout(options, vt, view);
    // Typed at the live view's prompt, keys are read one by one, and the console edits the line.
    std::optional<KeyInput> keys;
    if (layout.prompt && !keys.emplace().active()) {
        keys.reset();
        layout.prompt = false;
    }
    console.Configure(layout);
    if (WantsLive(options, view) && !layout.live) {
        console.Note("demo: this console takes no VT100 sequences; one line per record instead");
    }

    std::string error;
    std::optional<LibraryExports> exports;
    if (!options.connect && !(exports = LoadLibraryExports(options.library, error))) {
        console.Error("cannot load the library: " + error);
        return 1;
    }
    std::unique_ptr<RawRecordFile> raw;
    if (!options.rawFile.empty() && !(raw = RawRecordFile::Open(options.rawFile, error))) {
        console.Error(error);
        return 1;
    }
    OutputFile csv, plot;
    if ((!options.csvFile.empty() && !csv.Open(options.csvFile, error)) ||
        (!options.plotFile.empty() && !plot.Open(options.plotFile, error))) {
        console.Error(error);
        return 1;
    }
    Viewer viewer(console, csv.get(), layout.live);
    // With --connect the receiver's requests go to the host over TCP, else to the library here.
    std::unique_ptr<RecordClient> client;
    Receiver receiver(viewer, raw.get(), [&client](const WireRecord& request) {
        if (client) return client->Send(request);
        ToLibrary(request);
    });
    if (exports) g_host.exports = *exports;
    g_host.console = &console;
    g_host.receiver = &receiver;
    g_host.events = events.get();
    g_host.sampleLimit = options.samples.value_or(0);
    g_host.remote = options.connect.has_value();
    console.Note(Introduction(options));
    if (!options.plotFile.empty() && !IsSvgName(options.plotFile)) {
        console.Note("demo: --plot writes an SVG picture, whatever the name: " + text::Escaped(options.plotFile) +
                     " will hold SVG");
    }
    std::optional<Simulation> simulation;
    if (options.connect) {
        if (!(client = ConnectToHost(*options.connect, receiver, events, error))) {
            console.Error(error);
            return 1;
        }
    } else if (!StartSensor(options, console, simulation)) {
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    viewer.Begin();
    viewer.OrientationSet(options.orientation);
    if (layout.live) console.ShowStatus(viewer.StatusLines());
    receiver.Send(EnableRequest(kAccelerometer));
    receiver.Send(PeriodRequest(kAccelerometer, options.periodMs));
    const RunView run{layout.live, options.interactive && !IsTerminal(stdin)};
    if (options.interactive) {
        console.Note(std::string("interactive: ") + CommandsUsage());
        if (keys) {
            ReadKeysInBackground(events, console);
        } else {
            ReadCommandsInBackground(events);
        }
    }
    const RunEnd end = PlayReceiver(options, run, *events, receiver, viewer, console, raw.get());
    receiver.Send(DisableRequest(kAccelerometer));
    if (client) {
        client.reset();  // the disable reaches the host, and no record comes after
    } else {
        console.Note("host: the run ends: the host sends the receiver Reattach and StopReceiver as it closes");
        g_host.exports.SensorMsgSendReattach(kAccelerometer, ToReceiver);
        g_host.exports.SensorMsgSendStopReceiver(ToReceiver);
    }
    // The last of the samples, once the library has stopped them.
    if (layout.live) console.ShowStatus(viewer.StatusLines());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    console.EndLive();

    // The run's files, finished; put in place only when the run went as asked.
    std::vector<FinishedOutput> outputs;
    if (csv.get() != nullptr) {
        std::uint64_t rows = 0;
        viewer.FinishCsv(rows);
        WriteFailure failure = viewer.CsvFailure();
        KeepFirst(failure, csv.Finish());
        outputs.push_back({csv.name(), failure, csv.inPlace(),
                           CountOf(rows, "row", "rows") + " of samples written to " + csv.name(),
                           [&csv](std::string& why) { return csv.Commit(why); }});
    }
    if (plot.get() != nullptr) {
        PlotOptions plotOptions;
        plotOptions.title = PlotTitle(options);
        const std::string svg = viewer.Plot(plotOptions);
        WriteFailure failure;
        if (std::fwrite(svg.data(), 1, svg.size(), plot.get()) != svg.size()) failure = LastWriteFailure();
        KeepFirst(failure, plot.Finish());
        outputs.push_back({plot.name(), failure, plot.inPlace(), "the plot written to " + plot.name(),
                           [&plot](std::string& why) { return plot.Commit(why); }});
    }
    const std::size_t rawAt = outputs.size();
    if (raw) {
        // Its count goes in the summary.
        outputs.push_back(
            {raw->name(), raw->Finish(), raw->inPlace(), "", [&raw](std::string& why) { return raw->Commit(why); }});
    }
    const bool fellShort =
        end == RunEnd::NoMoreSamples && options.samples && receiver.samplesReceived() < *options.samples;
    // The record lines and the notes count too: written as they came.
    const bool complete =
        !fellShort && !console.Failure(stdout) && !console.Failure(stderr) &&
        std::none_of(outputs.begin(), outputs.end(), [](const FinishedOutput& output) { return !!output.failure; });
    std::vector<std::string> errors;
    for (FinishedOutput& output : outputs) {
        if (output.failure) {
            // A pipe whose reader has gone ends the run without a word.
            if (!output.failure.pipeClosed) errors.push_back(CannotWrite(output.name, output.failure));
        } else if (output.inPlace) {
            output.written = true;
        } else if (complete) {
            output.written = output.commit(error);
            if (!output.written) errors.push_back(error);
        }
    }

    const bool rawWritten = raw && outputs[rawAt].written;
    RunSummary summary = viewer.Summarize();
    if (const std::uint32_t minimum = g_host.minimumPeriodMs.load()) summary.sensorMinimumMs = minimum;
    console.Note(Summary(receiver, rawWritten ? raw.get() : nullptr, elapsed, summary));
    if (simulation) FinishSimulation(*simulation, options, console, true);
    for (const FinishedOutput& output : outputs) {
        if (output.written && !output.line.empty()) console.Note("demo: " + output.line);
        if (!complete && !output.written && !output.failure) {
            console.Note("demo: " + output.name + " not written: the run did not complete");
        }
    }
    for (const std::string& line : errors) console.Error(line);
    const bool streamsWritten = StreamsWritten(console);
    return complete && errors.empty() && streamsWritten ? 0 : 1;
}

}  // namespace vsn::demo
