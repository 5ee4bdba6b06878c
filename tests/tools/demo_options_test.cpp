// The demo's command line, one row per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/host/demo_options.h"

namespace vsn::demo {
namespace {

using Outcome = ParsedOptions::Outcome;

// The five seconds are checked through TimeLimit rather than options.seconds, because this default
// depends on the other options: a sample limit, interactive mode or --serve leaves a run without a
// time limit unless --seconds gives one.
TEST(DemoOptions, WithNoArgumentsRunsFiveSecondsAt100msOnThisBuildsDefaultSensor) {
    const ParsedOptions parsed = ParseOptions({});
    // ASSERT rather than EXPECT: after a refused parse the option fields below would say nothing
    // about the defaults.
    ASSERT_EQ(parsed.outcome, Outcome::Run);
    // The source, like the library file further down, is compared with the name the demo itself
    // uses and not with a literal, so the test holds for a build with another default.
    EXPECT_EQ(parsed.options.source, kDefaultSource);
    EXPECT_EQ(parsed.options.periodMs, 100u);
    EXPECT_EQ(parsed.options.orientation, 0u);
    EXPECT_EQ(parsed.options.library, DefaultLibraryFile());
    EXPECT_FALSE(parsed.options.interactive);
    EXPECT_EQ(TimeLimit(parsed.options), 5.0);
    EXPECT_EQ(parsed.options.view, ViewMode::Auto);
    EXPECT_FALSE(parsed.options.list);
    EXPECT_FALSE(parsed.options.verbose);
    EXPECT_EQ(parsed.options.csvFile, "");
    EXPECT_EQ(parsed.options.plotFile, "");
}

// A value may be the next argument or follow an equals sign. Mixing both forms in one list also
// shows that a separate value is consumed with its option: if the 20 after --period were read
// again on its own, it would be refused as an unexpected argument, as 'extra' is in the refusal
// rows.
TEST(DemoOptions, ReadsEachOptionInBothSpellings) {
    const ParsedOptions parsed = ParseOptions({"--real", "--period", "20", "--orientation=3", "--samples", "7",
                                               "--seconds=1.5", "--raw", "out.bin", "--library=x.so", "--interactive"});
    ASSERT_EQ(parsed.outcome, Outcome::Run) << parsed.error;
    EXPECT_EQ(parsed.options.source, SensorSource::Platform);
    EXPECT_EQ(parsed.options.periodMs, 20u);
    EXPECT_EQ(parsed.options.orientation, 3u);
    EXPECT_EQ(parsed.options.samples, 7u);
    EXPECT_EQ(parsed.options.seconds, 1.5);
    EXPECT_EQ(parsed.options.rawFile, "out.bin");
    EXPECT_EQ(parsed.options.library, "x.so");
    EXPECT_TRUE(parsed.options.interactive);

    // A second command line is needed because --simulate is refused beside --real. Here --csv -
    // and --raw=r.bin go together, since only one of the two takes standard output.
    const ParsedOptions viewer =
        ParseOptions({"--lines", "--csv", "-", "--plot=run.svg", "--verbose", "--raw=r.bin", "--simulate"});
    ASSERT_EQ(viewer.outcome, Outcome::Run) << viewer.error;
    EXPECT_EQ(viewer.options.view, ViewMode::Lines);
    // The dash is kept as it was typed, so code that opens the file has to recognise "-" as
    // standard output itself.
    EXPECT_EQ(viewer.options.csvFile, "-");
    EXPECT_EQ(viewer.options.plotFile, "run.svg");
    EXPECT_TRUE(viewer.options.verbose);
    EXPECT_EQ(viewer.options.source, SensorSource::Simulated);
    // Parsed apart from --lines, because the two views are refused together.
    EXPECT_EQ(ParseOptions({"--live"}).options.view, ViewMode::Live);
    EXPECT_EQ(ParseOptions({"--raw", "-"}).options.rawFile, "-");
    // A dash is refused only when --csv and --raw both have it; with a file name for one of them
    // the run goes ahead.
    EXPECT_EQ(ParseOptions({"--csv=a.csv", "--raw", "-"}).outcome, Outcome::Run);
}

// Listing is a flag on an ordinary Run outcome, not an outcome of its own, so callers must look at
// options.list. The source is the build's default, the one named by --real or --simulate, or the
// simulated one that --scenario and --replay imply without --simulate.
TEST(DemoOptions, ListsTheAccelerometersOfEitherSourceAndOfAScenario) {
    const struct {
        std::vector<std::string> arguments;
        SensorSource source;
    } rows[] = {
        {{"--list"}, kDefaultSource},
        {{"--list", "--real"}, SensorSource::Platform},
        {{"--simulate", "--list", "--verbose"}, SensorSource::Simulated},
        {{"--list", "--scenario", "two-sensors"}, SensorSource::Simulated},
        {{"--list", "--replay", "t.csv"}, SensorSource::Simulated},
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = ParseOptions(row.arguments);
        // The first argument labels a failure, so no row may have an empty argument list. A
        // refused row ends the whole test here, and the rows after it are not run.
        ASSERT_EQ(parsed.outcome, Outcome::Run) << row.arguments[0] << ": " << parsed.error;
        EXPECT_TRUE(parsed.options.list) << row.arguments[0];
        EXPECT_EQ(parsed.options.source, row.source) << row.arguments[0];
    }
}

// Both options choose the simulated source by themselves, whatever kDefaultSource is in this
// build. The rows also fix that --loop may stand before or after --replay, that a scenario and a
// replay can be combined, and that a repeated --scenario replaces the earlier one.
TEST(DemoOptions, AReplayOrAScenarioTakesTheSimulatedSensor) {
    const struct {
        std::vector<std::string> arguments;
        std::string replayFile;
        bool loop;
        const char* scenario;  // null: the plain run
    } rows[] = {
        {{"--replay", "trace.csv"}, "trace.csv", false, nullptr},
        {{"--replay=t.csv", "--loop"}, "t.csv", true, nullptr},
        {{"--loop", "--replay", "t.csv"}, "t.csv", true, nullptr},
        {{"--scenario", "denied-then-granted"}, "", false, "denied-then-granted"},
        {{"--scenario=two-sensors", "--replay", "t.csv"}, "t.csv", false, "two-sensors"},
        {{"--simulate", "--scenario", "leaves"}, "", false, "leaves"},
        {{"--scenario", "denied", "--scenario", "no-sensor"}, "", false, "no-sensor"},  // the last one counts
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = ParseOptions(row.arguments);
        ASSERT_EQ(parsed.outcome, Outcome::Run) << row.arguments[0] << ": " << parsed.error;
        EXPECT_EQ(parsed.options.source, SensorSource::Simulated) << row.arguments[0];
        EXPECT_EQ(parsed.options.replayFile, row.replayFile) << row.arguments[0];
        EXPECT_EQ(parsed.options.loop, row.loop) << row.arguments[0];
        // Scenarios are compared by address, as FindScenario returns a pointer to the entry
        // itself. A name misspelt in a row cannot slip through as null on both sides: the parse
        // would be refused as an unknown scenario and the ASSERT above would stop the test.
        EXPECT_EQ(parsed.options.scenario, row.scenario != nullptr ? FindScenario(row.scenario) : nullptr)
            << row.arguments[0];
    }
    EXPECT_EQ(ParseOptions({}).options.scenario, nullptr);
}

// Holds the table of scenarios to the rules that a new entry must keep: a name of its own, a
// reporting index that fits its sensors, and a reporting sensor wherever the scenario needs one.
TEST(DemoOptions, EveryScenarioIsFoundByItsNameAndReportsFromOneOfItsSensors) {
    // With an empty table the loop below would pass without checking anything.
    ASSERT_FALSE(Scenarios().empty());
    for (const Scenario& scenario : Scenarios()) {
        // Comparing addresses also catches a duplicate name: the lookup returns one entry for a
        // name, so the other entry with that name fails here.
        EXPECT_EQ(FindScenario(scenario.name), &scenario) << scenario.name;
        // The index must lie below the number of sensors, so a scenario with no sensors needs a
        // negative one. The cast keeps the comparison signed; against the unsigned size, -1 would
        // turn into a huge number and fail.
        EXPECT_LT(scenario.reporting, static_cast<int>(scenario.sensors.size())) << scenario.name;
        // Leaving after some samples, or failing a call, happens to a sensor that reports, so such
        // a scenario may not have a negative index.
        if (scenario.leaveAfter != 0 || scenario.failCall != nullptr) {
            EXPECT_GE(scenario.reporting, 0) << scenario.name;
        }
    }
    // This word after --scenario asks for the list, so a scenario of that name could not be chosen
    // from the command line.
    EXPECT_EQ(FindScenario("help"), nullptr);
    // An empty name finds nothing, which is why --scenario= is refused as an unknown scenario.
    EXPECT_EQ(FindScenario(""), nullptr);
    // The plain run, which a null scenario stands for, has one sensor, and index 0 is the only one
    // that fits it.
    EXPECT_EQ(PlainRun().reporting, 0);
    EXPECT_EQ(PlainRun().sensors.size(), 1u);
}

// No limit is std::nullopt, not zero. An explicit --seconds still counts in interactive mode: the
// last line gets 2.0, neither the default 5.0 nor no limit.
TEST(DemoOptions, ASampleLimitOrInteractiveModeLiftsTheDefaultTimeLimit) {
    EXPECT_EQ(TimeLimit(ParseOptions({"--samples", "3"}).options), std::nullopt);
    EXPECT_EQ(TimeLimit(ParseOptions({"--interactive"}).options), std::nullopt);
    EXPECT_EQ(TimeLimit(ParseOptions({"--interactive", "--seconds", "2"}).options), 2.0);
}

// Both ends of the range are accepted: 0, unlike for --samples and --seconds, and 4294967295,
// which is 2^32 - 1. One more, 4294967296, is among the refusals further down.
TEST(DemoOptions, TakesTheWidestPeriodTheRecordCarries) {
    EXPECT_EQ(ParseOptions({"--period", "0"}).options.periodMs, 0u);
    EXPECT_EQ(ParseOptions({"--period", "4294967295"}).options.periodMs, 4294967295u);
}

TEST(DemoOptions, TakesTimeLimitsUpToAYearAndCountsUpToTheWidestNumber) {
    // The upper bound is inclusive: 31536000 is 365 * 24 * 60 * 60, and 31536000.5 is refused
    // further down.
    EXPECT_EQ(ParseOptions({"--seconds", "31536000"}).options.seconds, kMaxSeconds);
    EXPECT_EQ(ParseOptions({"--seconds", "1e-3"}).options.seconds, 1e-3);
    // 2^64 - 1, the widest 64-bit count; 2^64 is refused rather than wrapped to 0 or cut to the
    // maximum.
    EXPECT_EQ(ParseOptions({"--samples", "18446744073709551615"}).options.samples, 18446744073709551615u);
}

// These outcomes are requests for text and not errors, and they come before checks that would
// otherwise refuse the command line.
TEST(DemoOptions, HelpIsAskedForWithItsTwoNamesAndTheVersionWithOne) {
    EXPECT_EQ(ParseOptions({"--help"}).outcome, Outcome::Help);
    EXPECT_EQ(ParseOptions({"--period", "5", "-h"}).outcome, Outcome::Help);
    EXPECT_EQ(ParseOptions({"--version"}).outcome, Outcome::Version);
    // The unknown option after --version is not complained about, so the version request settles
    // the outcome before --bogus can.
    EXPECT_EQ(ParseOptions({"--simulate", "--version", "--bogus"}).outcome, Outcome::Version);
    // The expected text is joined from literals and the version macro at compile time, so a new
    // version number needs no change here.
    EXPECT_EQ(VersionText(), "vexa-sensor-demo " VSN_VERSION_STRING "\nlibrary: Vexa-Sensor-Native " VSN_VERSION_STRING
                             " (vexa_sensor_native_version.h)\n");
    EXPECT_EQ(ParseOptions({"--scenario", "help"}).outcome, Outcome::ScenarioHelp);
    // A named scenario is refused beside --real, but asking for the list of scenarios is not: the
    // request is answered before that conflict counts.
    EXPECT_EQ(ParseOptions({"--real", "--scenario=help"}).outcome, Outcome::ScenarioHelp);
}

// Each message is compared whole, so a change of wording in the parser has to be made here too.
// The rows also fix which complaint wins when several apply: with --real, --simulate and
// --scenario together it is the clash of sources, while --scenario with --real alone gets the
// scenario's own message. A conflict of two options reads the same in either order.
TEST(DemoOptions, RefusesWhatItCannotUseWithOneLineSayingWhy) {
    const struct {
        std::vector<std::string> arguments;
        std::string error;
        bool aboutScenario = false;  // the list of scenarios follows the line, not the usage
    } rows[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--period"}, "--period needs a value"},
        {{"--period", "abc"}, "--period takes a number of milliseconds from 0 to 4294967295, not 'abc'"},
        {{"--period", "-5"}, "--period takes a number of milliseconds from 0 to 4294967295, not '-5'"},
        {{"--period", "4294967296"}, "--period takes a number of milliseconds from 0 to 4294967295, not '4294967296'"},
        {{"--period=12x"}, "--period takes a number of milliseconds from 0 to 4294967295, not '12x'"},
        {{"--orientation", "4"}, "--orientation takes 0, 1, 2 or 3, not '4'"},
        {{"--samples", "0"}, "--samples takes a whole number above 0, not '0'"},
        {{"--seconds", "0"}, "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '0'"},
        {{"--seconds", "inf"}, "--seconds takes a number of seconds above 0, up to 31536000 (a year), not 'inf'"},
        {{"--seconds", "nan"}, "--seconds takes a number of seconds above 0, up to 31536000 (a year), not 'nan'"},
        // Past a year, or past what a double holds: the clock's nanoseconds would overflow.
        {{"--seconds", "1e10"}, "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e10'"},
        {{"--seconds=31536000.5"},
         "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '31536000.5'"},
        {{"--seconds", "1e400"}, "--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e400'"},
        {{"--samples", "18446744073709551616"}, "--samples takes a whole number above 0, not '18446744073709551616'"},
        // A control character in what is quoted is an escape: the line stays whole.
        {{"--bo\x1B[2Jgus"}, "unknown option '--bo\\x1B[2Jgus'"},
        {{"ex\ttra"}, "unexpected argument 'ex\\x09tra'"},
        {{"--period", "1\n2"}, "--period takes a number of milliseconds from 0 to 4294967295, not '1\\x0A2'"},
        {{"--raw="}, "--raw takes a file name"},
        {{"--simulate=yes"}, "--simulate takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--replay="}, "--replay takes a file name"},
        {{"--replay"}, "--replay needs a value"},
        {{"--loop=yes", "--replay", "t.csv"}, "--loop takes no value"},
        {{"--loop"}, "--loop goes with --replay"},
        {{"--scenario"}, "--scenario needs a value"},
        {{"--scenario", "bogus"}, "unknown scenario 'bogus'", true},
        {{"--scenario="}, "unknown scenario ''", true},
        {{"--scenario", "Denied"}, "unknown scenario 'Denied'", true},
        {{"--real", "--replay", "t.csv"},
         "--replay does not go with --real: the simulated accelerometer replays the trace"},
        {{"--scenario", "leaves", "--real"},
         "--scenario does not go with --real: scenarios are set up on the simulated service"},
        {{"--replay", "t.csv", "--scenario", "no-sensor"},
         "scenario 'no-sensor' has no accelerometer to replay the trace"},
        // Either order, and apart.
        {{"--real", "--simulate"}, "--simulate does not go with --real: one sensor source at a time"},
        {{"--simulate", "--samples", "3", "--real"}, "--simulate does not go with --real: one sensor source at a time"},
        {{"--real", "--simulate", "--scenario", "leaves"},
         "--simulate does not go with --real: one sensor source at a time"},
        {{"--lines", "--live"}, "--lines does not go with --live: one view at a time"},
        {{"--live", "--interactive", "--lines"}, "--lines does not go with --live: one view at a time"},
        {{"--csv", "-", "--raw=-"}, "--csv - does not go with --raw -: both would write to standard output"},
        {{"--csv="}, "--csv takes a file name, or - for standard output"},
        {{"--plot", "-"}, "--plot takes a file name"},
        {{"--plot="}, "--plot takes a file name"},
        {{"--list=yes"}, "--list takes no value"},
        {{"--live=1"}, "--live takes no value"},
        // The first option of a run that --list has no use for, wherever --list stands.
        {{"--list", "--samples", "3", "--seconds", "1"},
         "--samples does not go with --list, which sets no accelerometer up"},
        {{"--interactive", "--list"}, "--interactive does not go with --list, which sets no accelerometer up"},
        {{"--list", "--period", "20"}, "--period does not go with --list, which sets no accelerometer up"},
        {{"--list", "--csv", "a.csv"}, "--csv does not go with --list, which sets no accelerometer up"},
        {{"--list", "--plot", "a.svg"}, "--plot does not go with --list, which sets no accelerometer up"},
        {{"--list", "--live"}, "--live does not go with --list, which sets no accelerometer up"},
        {{"--list", "--library", "x.so"}, "--library does not go with --list, which sets no accelerometer up"},
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = ParseOptions(row.arguments);
        // EXPECT lets the remaining rows run after a failure. Many rows share a first argument
        // such as --period, so the error text printed by the next check is what tells them apart.
        EXPECT_EQ(parsed.outcome, Outcome::Error) << row.arguments[0];
        EXPECT_EQ(parsed.error, row.error) << row.arguments[0];
        EXPECT_EQ(parsed.aboutScenario, row.aboutScenario) << row.arguments[0];
        // The message must stay on one line even when the argument quoted in it has a newline, as
        // in the row with "1\n2", where the newline comes out as \x0A.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

// ErrorLine takes the whole parse result, not only its message, because the hint differs: an
// unknown scenario leads to --scenario help, and other errors to --help.
TEST(DemoOptions, TheErrorLinePointsToTheHelpThatAnswersIt) {
    EXPECT_EQ(ErrorLine(ParseOptions({"--bogus"})), "unknown option '--bogus'; try --help");
    EXPECT_EQ(ErrorLine(ParseOptions({"--scenario", "bogus"})), "unknown scenario 'bogus'; try --scenario help");
    EXPECT_EQ(ErrorLine(ParseOptions({"--lines", "--live"})),
              "--lines does not go with --live: one view at a time; try --help");
}

// Options that take a value are searched for together with the placeholder of that value, so the
// usage must show both. The list is kept by hand: a new option is checked only once it is added
// here.
TEST(DemoOptions, TheUsageNamesEveryOption) {
    const std::string usage = Usage();
    for (const char* option : {"--simulate",
                               "--real",
                               "--period MS",
                               "--orientation N",
                               "--samples N",
                               "--seconds S",
                               "--raw FILE",
                               "--interactive",
                               "--library FILE",
                               "--replay FILE",
                               "--loop",
                               "--scenario NAME",
                               "--help",
                               "--version",
                               "--live",
                               "--lines",
                               "--csv FILE",
                               "--plot FILE",
                               "--list",
                               "--verbose",
                               "--serve [ADDR:]PORT",
                               "--http [ADDR:]PORT",
                               "--connect ADDR:PORT"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the result is 0 or npos.
    EXPECT_EQ(usage.rfind("Usage: vexa-sensor-demo", 0), 0u);
    EXPECT_EQ(usage.back(), '\n');
    // The usage holds the whole text about scenarios word for word, so a scenario added to the
    // table turns up in --help as well.
    EXPECT_NE(usage.find(ScenariosText()), std::string::npos);
}

// The extension counts only at the end and after a name: "run.svg.png" fails because its last
// extension is another one, and ".svg" because nothing stands before the dot.
TEST(DemoOptions, KnowsAnSvgFileByItsNameInAnyCase) {
    for (const char* name : {"run.svg", "RUN.SVG", "dir/plot.Svg"}) EXPECT_TRUE(IsSvgName(name)) << name;
    for (const char* name : {"run.png", ".svg", "svg", "run.svg.png", "run_svg", ""})
        EXPECT_FALSE(IsSvgName(name)) << name;
}

TEST(DemoOptions, TheScenarioListGivesEachScenarioOneLine) {
    const std::string list = ScenarioList();
    std::size_t lines = 0;
    // Counts newlines, so the last scenario's line must end in one too, and a description that
    // held a newline would make the count too high.
    for (const char c : list) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, Scenarios().size());
    for (const Scenario& scenario : Scenarios()) {
        // The two spaces on either side keep a name from being found inside a longer one: "denied"
        // does not match the line of "denied-then-granted".
        EXPECT_NE(list.find("  " + std::string(scenario.name) + "  "), std::string::npos) << scenario.name;
        EXPECT_NE(list.find(scenario.shows), std::string::npos) << scenario.name;
    }
    // The list must be the very end of the longer text: its first occurrence has to start exactly
    // its own length before the end. If it were missing, find would return npos.
    EXPECT_EQ(ScenariosText().find(list), ScenariosText().size() - list.size());
}

TEST(DemoOptions, TheHostServesOnLoopbackUnlessToldAndRunsUntilStopped) {
    const Options serve = ParseOptions({"--serve", "5000", "--http=0.0.0.0:8080"}).options;
    // Both endpoints must be present before they are dereferenced below.
    ASSERT_TRUE(serve.serve && serve.http);
    EXPECT_EQ(EndpointText(*serve.serve), "127.0.0.1:5000");
    EXPECT_EQ(EndpointText(*serve.http), "0.0.0.0:8080");
    EXPECT_EQ(TimeLimit(serve), std::nullopt);
    // Port 0 is accepted as part of the range, and an explicit --seconds limits a host as it does
    // an interactive run.
    EXPECT_EQ(TimeLimit(ParseOptions({"--serve", "0", "--seconds", "3"}).options), 3.0);

    // The brackets keep the colons of an IPv6 address apart from the one before the port, and
    // EndpointText writes them back. --csv is accepted here but refused with --serve, since the
    // receiver is the side that writes samples.
    const Options connect = ParseOptions({"--connect", "[::1]:5000", "--csv", "a.csv"}).options;
    ASSERT_TRUE(connect.connect);
    EXPECT_EQ(EndpointText(*connect.connect), "[::1]:5000");
    // Unlike the host, a receiver keeps the default time limit.
    EXPECT_EQ(TimeLimit(connect), kDefaultSeconds);

    // The first three rows fail on the endpoint itself: 70000 is past 65535, a host name is not
    // looked up, and --connect, unlike --serve, has no default address. The others fail on options
    // that do not belong to the role chosen, or on --http without the --serve it depends on.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } rows[] = {
        {{"--serve", "70000"}, "--serve takes [ADDRESS:]PORT: '70000' is not a port from 0 to 65535"},
        {{"--serve", "example.org:80"}, "--serve takes [ADDRESS:]PORT: 'example.org' is not a numeric IP address"},
        {{"--connect", "5000"}, "--connect takes ADDRESS:PORT: '5000' names no address: ADDRESS:PORT"},
        {{"--http", "8080"}, "--http goes with --serve"},
        {{"--serve", "0", "--connect", "127.0.0.1:1"},
         "--serve does not go with --connect: a process is the host or the receiver"},
        {{"--connect", "127.0.0.1:1", "--replay", "t.csv"},
         "--replay does not go with --connect: the receiver sets no accelerometer up"},
        {{"--connect", "127.0.0.1:1", "--orientation", "1"},
         "--orientation does not go with --connect: the receiver sets no accelerometer up"},
        {{"--serve", "0", "--csv", "a.csv"},
         "--csv does not go with --serve: the receivers that connect ask for and write what they get"},
        {{"--serve", "0", "--period", "20"},
         "--period does not go with --serve: the receivers that connect ask for and write what they get"},
        {{"--list", "--serve", "0"}, "--serve does not go with --list, which sets no accelerometer up"},
    };
    for (const auto& row : rows) {
        const ParsedOptions parsed = ParseOptions(row.arguments);
        EXPECT_EQ(parsed.outcome, Outcome::Error) << row.arguments[0];
        EXPECT_EQ(parsed.error, row.error) << row.arguments[0];
    }
}

}  // namespace
}  // namespace vsn::demo
