/*
 * Turns the command line into Options, or into a help, version or error outcome, and supplies the
 * texts that go with them. ParseOptions walks the arguments once, splits each into name and value,
 * and passes flags to ApplyFlag and valued options to ApplyValue; both write into the same
 * Options, so a repeated option keeps its last value. The names given are collected along the way,
 * and after the walk CheckCombination reads them together with the filled Options to refuse what
 * does not go together. Colliding file names are refused next, and only then does a trace or
 * scenario switch the source to the simulated one. Checks report through strings, where empty
 * means success.
 */
#include "demo/host/demo_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "demo/view/output_file.h"
#include "text/escaped_text.h"
#include "vexa_sensor_native_version.h"

#ifndef VSN_LIBRARY_FILE_NAME
#error "VSN_LIBRARY_FILE_NAME names the library's file; the build defines it"
#endif

namespace vsn::demo {

namespace {

// Accepts decimal digits only, with max included. from_chars skips no blanks and takes no sign for
// an unsigned type, so " 5", "+5" and "-1" fail; "100ms" parses as 100 but stops at the m, short
// of the end, and is refused too. A number beyond 64 bits comes back as an error, not wrapped.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t max) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// Takes fractions and exponents, such as "0.5" or "1e3", with a point whatever the locale; the
// upper limit itself is allowed.
std::optional<double> ParseSeconds(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan". NaN compares false with everything, so the two range
    // tests alone would let it through; isfinite stops it.
    if (!std::isfinite(value) || value <= 0.0 || value > kMaxSeconds) return std::nullopt;
    return value;
}

bool TakesValue(std::string_view name) {
    // Keep this list in step with ApplyValue: a name listed here without a branch there would be
    // accepted and do nothing, and a branch without its name here is never reached, because
    // ParseOptions calls the option unknown.
    return name == "--period" || name == "--orientation" || name == "--samples" || name == "--seconds" ||
           name == "--raw" || name == "--library" || name == "--replay" || name == "--scenario" || name == "--csv" ||
           name == "--plot" || name == "--serve" || name == "--http" || name == "--connect";
}

bool IsFlag(std::string_view name) {
    // The counterpart for ApplyFlag. ParseOptions asks this first, so a flag never consumes the
    // argument after it.
    return name == "--simulate" || name == "--real" || name == "--interactive" || name == "--loop" ||
           name == "--live" || name == "--lines" || name == "--list" || name == "--verbose";
}

// Options of a run that --list, which sets no sensor up, has no use for.
bool OnlyForARun(std::string_view name) {
    // The source options, --replay and --scenario are absent on purpose: they choose which service
    // is listed.
    return name == "--period" || name == "--orientation" || name == "--samples" || name == "--seconds" ||
           name == "--raw" || name == "--library" || name == "--csv" || name == "--plot" || name == "--interactive" ||
           name == "--loop" || name == "--live" || name == "--lines" || name == "--serve" || name == "--http" ||
           name == "--connect";
}

// Options of the sensor's side, which a receiver connecting to a host has no use for.
bool OnlyForTheHost(std::string_view name) {
    // --samples, --seconds and --interactive appear neither here nor in OnlyForTheReceiver, so
    // both sides may use them. --serve and --http are absent because CheckCombination has rules of
    // its own for them.
    return name == "--simulate" || name == "--real" || name == "--replay" || name == "--loop" || name == "--scenario" ||
           name == "--library" || name == "--orientation" || name == "--verbose";
}

// Options of the receiver's side, which a host serving receivers has no use for.
bool OnlyForTheReceiver(std::string_view name) {
    return name == "--period" || name == "--csv" || name == "--plot" || name == "--raw" || name == "--live" ||
           name == "--lines";
}

}  // namespace

// Compares the ending without regard to ASCII case and wants at least one character before it:
// "a.SVG" is true, ".svg" alone is false. The length test also keeps the subtraction below it from
// wrapping around.
bool IsSvgName(std::string_view name) {
    constexpr std::string_view kSvg = ".svg";
    if (name.size() <= kSvg.size()) return false;
    const std::string_view end = name.substr(name.size() - kSvg.size());
    for (std::size_t index = 0; index < kSvg.size(); ++index) {
        const char c = end[index];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSvg[index]) return false;
    }
    return true;
}

namespace {

// Of two opposed flags the later one wins here, and Options keeps no trace of the earlier; that is
// why CheckCombination looks for such pairs in the list of names instead.
void ApplyFlag(std::string_view name, Options& options) {
    if (name == "--simulate") options.source = SensorSource::Simulated;
    if (name == "--real") options.source = SensorSource::Platform;
    if (name == "--interactive") options.interactive = true;
    if (name == "--loop") options.loop = true;
    if (name == "--live") options.view = ViewMode::Live;
    if (name == "--lines") options.view = ViewMode::Lines;
    if (name == "--list") options.list = true;
    if (name == "--verbose") options.verbose = true;
}

// "'value'", its control characters escaped. Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) on a chain of string +.
std::string Quoted(std::string_view value) {
    std::string quoted = "'";
    text::AppendEscaped(quoted, value);
    quoted += '\'';
    return quoted;
}

// Applies one option that takes a value; returns an error line, empty when it was good.
std::string ApplyValue(std::string_view name, const std::string& value, Options& options) {
    const std::string quoted = Quoted(value);
    if (name == "--period") {
        // The limit makes the cast below lossless: 4294967296 is refused, where the cast alone
        // would turn it into 0.
        const auto period = ParseUnsigned(value, std::numeric_limits<std::uint32_t>::max());
        if (!period) return "--period takes a number of milliseconds from 0 to 4294967295, not " + quoted;
        options.periodMs = static_cast<std::uint32_t>(*period);
    } else if (name == "--orientation") {
        const auto orientation = ParseUnsigned(value, 3);
        if (!orientation) return "--orientation takes 0, 1, 2 or 3, not " + quoted;
        options.orientation = static_cast<std::uint32_t>(*orientation);
    } else if (name == "--samples") {
        const auto samples = ParseUnsigned(value, std::numeric_limits<std::uint64_t>::max());
        if (!samples || *samples == 0) return "--samples takes a whole number above 0, not " + quoted;
        options.samples = *samples;
    } else if (name == "--seconds") {
        const auto seconds = ParseSeconds(value);
        if (!seconds) {
            // Cast to an integer because to_string on a double would print six decimals.
            return "--seconds takes a number of seconds above 0, up to " +
                   std::to_string(static_cast<std::uint64_t>(kMaxSeconds)) + " (a year), not " + quoted;
        }
        options.seconds = *seconds;
    } else if (name == "--raw") {
        // An empty value can be given as "--raw=" or as an empty argument.
        if (value.empty()) return "--raw takes a file name";
        options.rawFile = value;
    } else if (name == "--csv") {
        if (value.empty()) return "--csv takes a file name, or - for standard output";
        options.csvFile = value;
    } else if (name == "--plot") {
        // Unlike --csv and --raw, the plot cannot go to standard output.
        if (value.empty() || value == kStandardOutput) return "--plot takes a file name";
        options.plotFile = value;
    } else if (name == "--library") {
        if (value.empty()) return "--library takes a file name";
        options.library = value;
    } else if (name == "--replay") {
        // Later checks read an empty replayFile as no --replay given, so an empty name let through
        // here would be ignored without a word.
        if (value.empty()) return "--replay takes a file name";
        options.replayFile = value;
    } else if (name == "--scenario") {
        // A null scenario means none was chosen in the checks that follow, so an unknown name has
        // to end in an error here.
        options.scenario = FindScenario(value);
        if (options.scenario == nullptr) return "unknown scenario " + quoted;
    } else if (name == "--serve" || name == "--http" || name == "--connect") {
        std::string error;
        // The two listening options may leave the address out and then get the loopback one;
        // --connect has no default to offer and passes null.
        const bool listens = name != "--connect";
        std::optional<Endpoint> endpoint = ParseEndpoint(value, listens ? kLoopback : nullptr, error);
        if (!endpoint)
            return std::string(name) + (listens ? " takes [ADDRESS:]PORT: " : " takes ADDRESS:PORT: ") + error;
        (name == "--serve" ? options.serve : name == "--http" ? options.http : options.connect) = std::move(endpoint);
    }
    return {};
}

// The options given, by name, in their order on the command line.
using Given = std::vector<std::string>;

// Tells an option that was typed from a default, which the values in Options cannot do.
bool Has(const Given& given, std::string_view name) {
    for (const std::string& each : given)
        if (each == name) return true;
    return false;
}

// What no single option can refuse: options that do not go together. An error line, or empty.
std::string CheckCombination(const Options& options, const Given& given) {
    const bool replay = !options.replayFile.empty();
    // Taken from the names, not from options.source, which may be Platform merely by default. In
    // that case --replay alone must pass and switch the source, and only a typed --real conflicts
    // with it.
    const bool realAsked = Has(given, "--real");
    if (realAsked && Has(given, "--simulate")) return "--simulate does not go with --real: one sensor source at a time";
    if (Has(given, "--live") && Has(given, "--lines")) return "--lines does not go with --live: one view at a time";
    if (options.list) {
        for (const std::string& name : given) {
            if (OnlyForARun(name)) return name + " does not go with --list, which sets no accelerometer up";
        }
    }
    if (options.serve && options.connect) {
        return "--serve does not go with --connect: a process is the host or the receiver";
    }
    // This also refuses --http with --connect, since --serve and --connect together have already
    // been ruled out.
    if (options.http && !options.serve) return "--http goes with --serve";
    // Goes through the names in the order typed, so the error names the first offender: "--connect
    // HOST:PORT --verbose --real" complains about --verbose.
    for (const std::string& name : given) {
        if (options.connect && OnlyForTheHost(name)) {
            return name + " does not go with --connect: the receiver sets no accelerometer up";
        }
        if (options.serve && OnlyForTheReceiver(name)) {
            return name + " does not go with --serve: the receivers that connect ask for and write what they get";
        }
    }
    if (options.csvFile == kStandardOutput && options.rawFile == kStandardOutput) {
        return "--csv - does not go with --raw -: both would write to standard output";
    }
    if (options.loop && !replay) return "--loop goes with --replay";
    if (realAsked && replay) return "--replay does not go with --real: the simulated accelerometer replays the trace";
    if (realAsked && options.scenario != nullptr) {
        return "--scenario does not go with --real: scenarios are set up on the simulated service";
    }
    // A negative reporting marks a scenario in which no accelerometer reports, which leaves the
    // trace nothing to play on.
    if (replay && options.scenario != nullptr && options.scenario->reporting < 0) {
        return std::string("scenario '") + options.scenario->name + "' has no accelerometer to replay the trace";
    }
    return {};
}

}  // namespace

const char* DefaultLibraryFile() { return VSN_LIBRARY_FILE_NAME; }

// The arguments must come without the program's name, since index 0 is parsed like the rest.
// Callers must look at the outcome before using the options: after an error or a request for help
// they hold whatever was applied up to that point.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    parsed.options.library = DefaultLibraryFile();
    Given given;
    auto fail = [&](std::string error) {
        parsed.outcome = ParsedOptions::Outcome::Error;
        parsed.error = std::move(error);
        return parsed;
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // Splits at the first '=' only, so a value may contain more of them: "--csv=a=b.csv" gives
        // the name --csv and the value a=b.csv. Without '=', substr takes the whole argument as
        // the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // Ends the parse at once, so nothing after it is looked at and no combination is checked:
        // "--help --bogus" shows the help, while "--bogus --help" is an error.
        if (name == "--help" || name == "-h" || name == "--version") {
            if (equals != std::string::npos) return fail(name + " takes no value");
            parsed.outcome = name == "--version" ? ParsedOptions::Outcome::Version : ParsedOptions::Outcome::Help;
            return parsed;
        }
        if (IsFlag(name)) {
            if (equals != std::string::npos) return fail(name + " takes no value");
            ApplyFlag(name, parsed.options);
            given.push_back(name);
            continue;
        }
        if (!TakesValue(name)) {
            return fail((argument.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + Quoted(argument));
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (index + 1 < arguments.size()) {
            // Takes the next argument even when it begins with '-', which "--csv -" relies on. The
            // increment keeps the loop from parsing it again as an option.
            value = arguments[++index];
        } else {
            return fail(name + " needs a value");
        }
        // Has to come before ApplyValue, which would look help up as a scenario's name.
        if (name == "--scenario" && value == "help") {
            parsed.outcome = ParsedOptions::Outcome::ScenarioHelp;
            return parsed;
        }
        std::string error = ApplyValue(name, value, parsed.options);
        if (!error.empty()) {
            // Decides which hint ErrorLine adds.
            parsed.aboutScenario = name == "--scenario";
            return fail(std::move(error));
        }
        given.push_back(name);
    }
    std::string error = CheckCombination(parsed.options, given);
    if (!error.empty()) return fail(std::move(error));
    // Before anything is opened for writing: no output may be the trace or another output.
    const Options& options = parsed.options;
    // Options that were not given go in with empty names, so FileCollision must not count two
    // empty names as the same file.
    error = FileCollision({"--replay", options.replayFile},
                          {{"--csv", options.csvFile}, {"--plot", options.plotFile}, {"--raw", options.rawFile}});
    if (!error.empty()) return fail(std::move(error));
    // A trace or a scenario is played on the simulated service.
    if (!parsed.options.replayFile.empty() || parsed.options.scenario != nullptr) {
        // This can only override a default: CheckCombination has already refused a typed --real
        // with either option.
        parsed.options.source = SensorSource::Simulated;
    }
    return parsed;
}

std::string ErrorLine(const ParsedOptions& parsed) {
    return parsed.error + (parsed.aboutScenario ? "; try --scenario help" : "; try --help");
}

// No value means that time does not end the run. A given --seconds applies even beside --samples;
// "--samples 10" alone has no time limit, and neither has --serve, while --connect alone gets the
// default.
std::optional<double> TimeLimit(const Options& options) {
    if (options.seconds) return options.seconds;
    if (options.samples || options.interactive || options.serve) return std::nullopt;
    return kDefaultSeconds;
}

// The default source and library are filled in from the build, but the other defaults, such as 100
// ms and 5 seconds, are plain text here and must be edited when their constants change.
std::string Usage() {
    const bool simulatedByDefault = kDefaultSource == SensorSource::Simulated;
    std::string text =
        "Usage: vexa-sensor-demo [OPTION]...\n"
        "Runs Vexa-Sensor-Native as a host does and plays the receiver: samples flow from an\n"
        "accelerometer through the library to the receiver, and the receiver's requests reach\n"
        "the sensor. On a terminal the receiver shows a live view: the last sample, the rate\n"
        "and the intervals, redrawn in place, with the records and the log scrolling above it.\n"
        "Elsewhere, or with --lines, it prints one line per record, stamped with the ms since\n"
        "the run began. Log lines go to standard error, records to standard output.\n"
        "\n"
        "The sensor:\n";
    // The std::string is needed because two character pointers cannot be added. Of this line and
    // the next, exactly one gets the default mark.
    text += std::string("  --simulate         the simulated accelerometer") +
            (simulatedByDefault ? " (the default here)\n" : "\n");
    text += std::string("  --real             the PC's accelerometer, through the platform's sensor service") +
            (simulatedByDefault ? "\n" : " (the default here)\n");
    text +=
        "  --replay FILE      the simulated accelerometer reports the rows of a trace, a CSV\n"
        "                     file of x,y,z or time_ms,x,y,z in g, not gravity (implies\n"
        "                     --simulate)\n"
        "  --loop             with --replay: start the trace over at its end\n"
        "  --scenario NAME    set up one of the scenarios below on the simulated service\n"
        "                     (implies --simulate); 'help' lists them\n"
        "  --list             list the accelerometers the sensor service offers, with name,\n"
        "                     vendor, model, state and minimum interval, and set none up\n"
        "\n"
        "The run:\n"
        "  --period MS        the report period the receiver asks for, in ms (default 100;\n"
        "                     the sensor's minimum applies below it)\n"
        "  --orientation N    the display orientation, 0 to 3 (default 0)\n"
        "  --samples N        stop after N samples\n"
        "  --seconds S        stop after S seconds, up to a year (default 5, unless\n"
        "                     --samples or --interactive is given)\n"
        "  --interactive      read the receiver's requests from standard input, one a line:\n"
        "                     enable, disable, period MS, orientation N, status, wait MS,\n"
        "                     help, quit; the end of input ends the run once --samples and\n"
        "                     --seconds, if given, are reached\n"
        "\n"
        "What the receiver writes:\n"
        "  --live             the live view, even when the output is not a terminal\n"
        "  --lines            one line per record, even on a terminal\n"
        "  --csv FILE         every sample received, as rows of time_ms,x_g,y_g,z_g, a trace\n"
        "                     that --replay takes ('-': standard output)\n"
        "  --plot FILE        x, y and z against time, with the periods asked marked, as an\n"
        "                     SVG picture written at the end, whatever FILE's name\n"
        "  --raw FILE         write every record to FILE as it would go on the wire, 36 bytes\n"
        "                     each, in the order they cross, both directions ('-': standard\n"
        "                     output)\n"
        "  --verbose          at the end, the simulator's counts of the objects still alive\n"
        "\n"
        "Host and receiver in two processes (both at the default: in this one):\n"
        "  --serve [ADDR:]PORT  be the host: set the accelerometer up and serve receivers on\n"
        "                     TCP (ADDR 127.0.0.1 unless given; PORT 0 for any free port):\n"
        "                     each record to every receiver, 36 bytes each, and their requests\n"
        "                     to the library; runs until --seconds, --samples or quit\n"
        "  --http [ADDR:]PORT with --serve: also serve a receiver in the browser, the page at\n"
        "                     http://ADDR:PORT/ and the records over a WebSocket\n"
        "  --connect ADDR:PORT  be the receiver of a host's --serve: needs no library or\n"
        "                     sensor; shows and writes what it gets as above\n"
        "\n"
        "Others:\n";
    text += std::string("  --library FILE     load the library from FILE (default ") + DefaultLibraryFile() + ")\n";
    text +=
        "  --help             show this help\n"
        "  --version          show the demo's version and the library's it was built with\n"
        "\n";
    text += ScenariosText();
    text +=
        "\n"
        "Exit status: 0 when the run completed, 1 when it could not (no library, no sensor,\n"
        "a bad trace, a scenario whose setup fails, an output that cannot be written, fewer\n"
        "samples than --samples asked when no more could come), 2 for a bad command line.\n";
    return text;
}

// Used by the full help as well as by --scenario help, so both show the same list.
std::string ScenariosText() {
    return "Scenarios (--scenario NAME), each on the simulated service, and what they show:\n" + ScenarioList();
}

// Both versions come from the header at build time; a library loaded through --library is not
// asked for its own.
std::string VersionText() {
    return std::string("vexa-sensor-demo ") + VSN_VERSION_STRING + "\nlibrary: Vexa-Sensor-Native " +
           VSN_VERSION_STRING + " (vexa_sensor_native_version.h)\n";
}

}  // namespace vsn::demo
