// The demo's command line: what it parses into, and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/host/demo_scenarios.h"
#include "demo/link/record_link.h"

namespace vsn::demo {

enum class SensorSource {
    Simulated,  // the simulated sensor service of Vexa-Sensor-Simulator, installed in the demo process
    Platform,   // whatever the platform's sensor service offers (the PC's real accelerometer)
};

#ifdef _WIN32
inline constexpr SensorSource kDefaultSource = SensorSource::Platform;
#else
inline constexpr SensorSource kDefaultSource = SensorSource::Simulated;
#endif

inline constexpr double kDefaultSeconds = 5.0;
// The longest --seconds, a year: far from where the clock's nanoseconds would overflow.
inline constexpr double kMaxSeconds = 365.0 * 24 * 60 * 60;

// How the receiver shows what it gets.
enum class ViewMode {
    Auto,   // the live view when the output is a terminal, else one line per record
    Live,   // the live view, asked for by --live
    Lines,  // one line per record, asked for by --lines
};

// The file name that stands for standard output in --csv and --raw.
inline constexpr const char* kStandardOutput = "-";

struct Options {
    SensorSource source = kDefaultSource;
    std::uint32_t periodMs = 100;
    std::uint32_t orientation = 0;
    std::optional<std::uint64_t> samples;  // stop after this many samples
    std::optional<double> seconds;         // stop after this long
    std::string rawFile;                   // empty: no raw record file; "-": standard output
    bool interactive = false;
    std::string library;                 // the library's file, as dlopen / LoadLibraryA take it
    std::string replayFile;              // empty: the gravity signal
    bool loop = false;                   // start the trace over at its end
    const Scenario* scenario = nullptr;  // null: the plain run
    ViewMode view = ViewMode::Auto;
    std::string csvFile;   // empty: no CSV; "-": standard output
    std::string plotFile;  // empty: no plot
    bool list = false;     // list the accelerometers instead of a run
    bool verbose = false;  // the simulator's counts at the end
    // Host and receiver in two processes: the host serves receivers over TCP (and browsers over
    // HTTP and a WebSocket); the receiver connects to one. Neither: both in this process.
    std::optional<Endpoint> serve;
    std::optional<Endpoint> http;
    std::optional<Endpoint> connect;
};

struct ParsedOptions {
    enum class Outcome { Run, Help, Version, ScenarioHelp, Error };
    Outcome outcome = Outcome::Run;
    Options options;
    std::string error;           // for Error: one line, without the program's name
    bool aboutScenario = false;  // for Error: the hint is "--scenario help", not "--help"
};

// `arguments` without the program name. Accepts "--name value" and "--name=value". Refuses, as
// a bad command line, an output (--csv, --plot, --raw) that is the trace or another output,
// after links (output_file.h): it looks at the files named, and opens none.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The one line a bad command line gets: the error and where to look further, without the
// program's name ("unknown option '--x'; try --help").
std::string ErrorLine(const ParsedOptions& parsed);

// How long the demo runs, in seconds: --seconds when given; otherwise kDefaultSeconds, unless a
// sample limit or --interactive says when to stop, or the run serves receivers (then no time
// limit).
std::optional<double> TimeLimit(const Options& options);

// The usage text, several lines, ending in a line break.
std::string Usage();

// The scenarios, a heading and one line each, ending in a line break (--scenario help).
std::string ScenariosText();

// Whether `name` ends in ".svg", in any case: --plot writes SVG to any name, with a note when
// it does not.
bool IsSvgName(std::string_view name);

// --version: "vexa-sensor-demo 1.1.0" and, on a line of its own, the library's version as the
// header the demo was built with gives it.
std::string VersionText();

// The library's file name that the demo loads when --library does not say: the name the build
// gives it, found beside the demo (its run path on Linux, its folder on Windows).
const char* DefaultLibraryFile();

}  // namespace vsn::demo
