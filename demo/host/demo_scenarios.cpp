/*
 * Keeps the fixed table of simulated sensor setups and finds or lists them by name. Each entry
 * views a constant array of sensor plans, so the references, pointers and spans handed out stay
 * valid while the program runs. The plain run sits outside the table, so neither the lookup nor
 * the printed list includes it.
 */
#include "demo/host/demo_scenarios.h"

#include <algorithm>
#include <cstring>

#include "vexa_sensor_simulator.h"

namespace vsn::demo {

namespace {

constexpr const char* kName = "Simulated Accelerometer";

constexpr SensorPlan kReady[] = {{kName, VSN_SIM_READY, VSN_SIM_PERMISSION_GRANT}};
constexpr SensorPlan kGranted[] = {{kName, VSN_SIM_ACCESS_DENIED, VSN_SIM_PERMISSION_GRANT}};
constexpr SensorPlan kDenied[] = {{kName, VSN_SIM_ACCESS_DENIED, VSN_SIM_PERMISSION_DENY}};
constexpr SensorPlan kNotAvailable[] = {{kName, VSN_SIM_NOT_AVAILABLE, VSN_SIM_PERMISSION_GRANT}};
constexpr SensorPlan kTwo[] = {{"Unavailable Accelerometer", VSN_SIM_NOT_AVAILABLE, VSN_SIM_PERMISSION_GRANT},
                               {kName, VSN_SIM_READY, VSN_SIM_PERMISSION_GRANT}};

constexpr Scenario kPlain{"", "", kReady, 0};

// The fourth value indexes the row's own sensor array and must change with it: 1 in "two-sensors"
// picks the ready second sensor, and -1 goes with the empty array.
constexpr Scenario kScenarios[] = {
    {"denied-then-granted", "access denied; the library asks and the user grants it: samples flow", kGranted, 0},
    {"denied", "access denied; the user refuses it: setup fails, the library says why", kDenied, 0},
    {"not-ready", "the only accelerometer is not available: setup fails", kNotAvailable, 0},
    {"no-sensor", "no accelerometer at all: setup fails", {}, -1},
    {"leaves", "the sensor leaves after 3 samples: the library logs it, the run ends", kReady, 0, nullptr, 3},
    {"two-sensors", "the first of two is not available: the library takes the second", kTwo, 1},
    {"platform-fails", "the platform fails to attach the library's sink: enabling fails", kReady, 0,
     "ISensor::SetEventSink"},
};

}  // namespace

const Scenario& PlainRun() { return kPlain; }

std::span<const Scenario> Scenarios() { return kScenarios; }

const Scenario* FindScenario(std::string_view name) {
    for (const Scenario& scenario : kScenarios) {
        // Compares the characters, not the pointers; the match is exact, case included.
        if (name == scenario.name) return &scenario;
    }
    return nullptr;
}

std::string ScenarioList() {
    std::size_t width = 0;
    for (const Scenario& scenario : kScenarios) width = std::max(width, std::strlen(scenario.name));
    std::string text;
    for (const Scenario& scenario : kScenarios) {
        text += "  ";
        text += scenario.name;
        // The longest name, "denied-then-granted", makes width 19, so "denied" gets 19 + 2 - 6 =
        // 15 spaces. The unsigned subtraction cannot wrap, as width is the maximum over the same
        // table.
        text.append(width + 2 - std::strlen(scenario.name), ' ');
        text += scenario.shows;
        text += '\n';
    }
    return text;
}

}  // namespace vsn::demo
