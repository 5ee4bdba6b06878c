// vexa-sensor-demo: a host of Vexa-Sensor-Native that plays the receiver too. See demo_host.h
// for what it does and --help for how to run it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "demo/host/demo_host.h"
#include "demo/host/demo_options.h"
#include "demo/host/library_exports.h"

int main(int argc, char** argv) {
    vsn::demo::RestrictLibrarySearch();  // before any DLL is loaded at run time
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        const vsn::demo::ParsedOptions parsed = vsn::demo::ParseOptions(arguments);
        switch (parsed.outcome) {
            case vsn::demo::ParsedOptions::Outcome::Help: std::fputs(vsn::demo::Usage().c_str(), stdout); return 0;
            case vsn::demo::ParsedOptions::Outcome::Version:
                std::fputs(vsn::demo::VersionText().c_str(), stdout);
                return 0;
            case vsn::demo::ParsedOptions::Outcome::ScenarioHelp:
                std::fputs(vsn::demo::ScenariosText().c_str(), stdout);
                return 0;
            case vsn::demo::ParsedOptions::Outcome::Error:
                std::fprintf(stderr, "vexa-sensor-demo: %s\n", vsn::demo::ErrorLine(parsed).c_str());
                return 2;
            case vsn::demo::ParsedOptions::Outcome::Run: return vsn::demo::RunDemo(parsed.options);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vexa-sensor-demo: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "vexa-sensor-demo: unexpected error\n");
    }
    return 1;
}
