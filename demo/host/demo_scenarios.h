// The demo's scenarios (--scenario NAME): the ways a sensor service lets a host down, each set
// up on the simulated service through its C API, so a host developer sees what the library
// does and logs in each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vsn::demo {

// One simulated accelerometer as a scenario offers it.
struct SensorPlan {
    const char* name;
    std::int32_t state;       // VSN_SIM_* state at the start
    std::int32_t permission;  // VSN_SIM_PERMISSION_*, for a sensor that starts access denied
};

struct Scenario {
    const char* name;
    const char* shows;                    // one line for the list: what is set up and what the library does
    std::span<const SensorPlan> sensors;  // in the order they are offered
    int reporting = -1;                   // the index in `sensors` of the one that reports; -1: none
    const char* failCall = nullptr;       // a platform call that fails once (VsnSimFailCall), or null
    std::uint64_t leaveAfter = 0;         // the reporting sensor leaves after this many samples; 0: never
};

// The plain run without --scenario: one ready accelerometer that reports.
const Scenario& PlainRun();

// Every scenario, in the order the list gives them.
std::span<const Scenario> Scenarios();

// The scenario of that name, or null.
const Scenario* FindScenario(std::string_view name);

// One line per scenario, "  NAME  what it shows", aligned, each ending in a line break.
std::string ScenarioList();

}  // namespace vsn::demo
