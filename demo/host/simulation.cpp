/*
 * Sets up the simulated sensor service for one run and reports on it through console lines. Start
 * installs the service, adds the scenario's sensors and starts the stream of the one that reports;
 * Leave, StreamEnded and SinkAttached then act on that sensor by the id Start kept. Finish reads
 * the figures and uninstalls the service, so it has to come last.
 */
#include "demo/host/simulation.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "vexa_sensor_simulator.h"

namespace vsn::demo {

namespace {

// Given to every simulated accelerometer and repeated in its line.
constexpr std::uint32_t kMinimumIntervalMs = 16;
// The value does not fit a positive 32-bit signed number, hence the cast; Hex casts it back to
// print the same eight digits.
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80004005);  // E_FAIL

// The permission matters only when access is denied: it then tells how a request for access would
// turn out. A state without a case of its own reads as "in error".
std::string StateText(const SensorPlan& sensor) {
    switch (sensor.state) {
        case VSN_SIM_READY: return "ready";
        case VSN_SIM_NOT_AVAILABLE: return "not available";
        case VSN_SIM_NO_DATA: return "no data";
        case VSN_SIM_INITIALIZING: return "initializing";
        case VSN_SIM_ACCESS_DENIED:
            return sensor.permission == VSN_SIM_PERMISSION_GRANT  ? "access denied until the user grants it"
                   : sensor.permission == VSN_SIM_PERMISSION_DENY ? "access denied, and the user refuses it"
                                                                  : "access denied, and asking fails";
        default: return "in error";
    }
}

// Printed as unsigned, a negative status shows its bits, such as 0x80004005. The ten characters
// and the terminator fit in the buffer.
std::string Hex(std::int32_t status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(status));
    return text;
}

// "managers 1, collections 0, ...", in the order the demo has always printed them.
std::string DescribeAlive(const VsnSimCensus& alive) {
    return "managers " + std::to_string(alive.managers) + ", collections " + std::to_string(alive.collections) +
           ", sensors " + std::to_string(alive.sensors) + ", value sets " + std::to_string(alive.valueSets) +
           ", reports " + std::to_string(alive.reports) + ", class objects " + std::to_string(alive.classObjects);
}

}  // namespace

// Both members are references, and Start reads through them, so the options and the scenario they
// point to must outlive this object.
Simulation::Simulation(const Options& options)
    : scenario_(options.scenario != nullptr ? *options.scenario : PlainRun()), options_(options) {}

bool Simulation::Start(Console& console) {
    if (VsnSimInstall() != 1) {
        console.Error("cannot install the simulated sensor service");
        return false;
    }
    console.Note("simulator: the simulated sensor service is installed");
    const bool replay = !options_.replayFile.empty();
    if (scenario_.sensors.empty()) console.Note("simulator: no accelerometer");
    for (std::size_t index = 0; index < scenario_.sensors.size(); ++index) {
        const SensorPlan& plan = scenario_.sensors[index];
        // At most one index matches. When `reporting` lies outside the list no sensor reports, and
        // reporting_ stays 0.
        const bool reports = static_cast<int>(index) == scenario_.reporting;
        VsnSimAccelerometer sensor{};
        sensor.size = sizeof sensor;
        sensor.name = plan.name;
        sensor.vendor = "Vexa-Sensor-Native simulator";
        sensor.model = reports && replay ? "Trace replay, 3 axes" : "Tumbling 1 g, 3 axes";
        sensor.minIntervalMs = kMinimumIntervalMs;
        sensor.state = plan.state;
        sensor.permission = plan.permission;
        // The simulator answers 0 for a refusal, which leaves 0 free to mean "no sensor" in
        // reporting_.
        const std::int32_t id = VsnSimAddAccelerometer(&sensor);
        if (id == 0) {
            console.Error(std::string("the simulator refused the accelerometer '") + plan.name + "'");
            VsnSimUninstall();
            return false;
        }
        ids_.push_back(id);
        if (reports) {
            reporting_ = id;
            // A stream waits for the library's sink; a trace is read, and a bad one refused, here.
            const std::int32_t streaming =
                replay ? VsnSimStreamTrace(id, options_.replayFile.c_str(), options_.loop ? 1 : 0)
                       : VsnSimStreamGravity(id);
            if (streaming != 1) {
                // Only the gravity stream needs a line here; a refused trace has had its own.
                if (!replay) console.Error("the simulator cannot stream to accelerometer " + std::to_string(id));
                VsnSimUninstall();
                return false;
            }
        }
        std::string line = "simulator: accelerometer " + std::to_string(id) + " '" + plan.name +
                           "': " + StateText(plan) + ", minimum interval " + std::to_string(kMinimumIntervalMs) +
                           " ms; ";
        if (!reports) {
            line += "reports nothing";
        } else if (replay) {
            line += "reports the rows of " + options_.replayFile + (options_.loop ? ", over and over" : "");
        } else {
            line += "reports gravity";
        }
        console.Note(line);
    }
    // Set up after the sensors, so the calls above are made before the failure is armed.
    if (scenario_.failCall != nullptr) {
        if (VsnSimFailCall(scenario_.failCall, kFailure, 1) != 1) {
            console.Error(std::string("the simulator cannot make ") + scenario_.failCall + " fail");
            VsnSimUninstall();
            return false;
        }
        console.Note(std::string("simulator: the next ") + scenario_.failCall + " fails with " + Hex(kFailure));
    }
    return true;
}

// For a run whose Start found a reporting sensor: reporting_ is used as it stands.
void Simulation::Leave(Console& console) {
    console.Note("simulator: accelerometer " + std::to_string(reporting_) + " leaves");
    VsnSimLeave(reporting_);
}

// False without a reporting sensor, so a run that has none is not taken for one whose stream is
// over.
bool Simulation::StreamEnded() const { return reporting_ != 0 && VsnSimIsStreaming(reporting_) == 0; }

bool Simulation::SinkAttached() const { return reporting_ != 0 && VsnSimIsAttached(reporting_) == 1; }

// The order matters: the permission requests and the sensor's figures are read while the service
// is installed, the census after it is gone. `verbose` decides only whether the closing line is
// printed; the census is returned either way.
VsnSimCensus Simulation::Finish(Console& console, bool verbose) {
    for (const std::int32_t id : ids_) {
        // A sensor that was never asked about gets no line.
        if (const std::int32_t requests = VsnSimPermissionRequests(id)) {
            console.Note("simulator: " + std::to_string(requests) + " permission request" + (requests == 1 ? "" : "s") +
                         " for accelerometer " + std::to_string(id));
        }
    }
    std::string line = "simulator: ";
    if (reporting_ != 0) {
        // Read before the uninstall, which detaches every sink and forgets the sensors.
        const std::uint32_t interval = VsnSimRequestedInterval(reporting_);
        line += std::to_string(VsnSimReportsDelivered(reporting_)) + " reports delivered";
        // An interval of 0 stands for none set.
        line += interval != 0 ? " at " + std::to_string(interval) + " ms" : ", no interval set";
        line += VsnSimIsAttached(reporting_) == 1 ? ", sink attached; " : ", sink detached; ";
    }
    VsnSimUninstall();
    VsnSimCensus alive{};
    VsnSimGetCensus(&alive);
    if (verbose) console.Note(line + "alive: " + DescribeAlive(alive));
    return alive;
}

}  // namespace vsn::demo
