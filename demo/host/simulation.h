// The demo's simulated sensor service, set up and read through Vexa-Sensor-Simulator's C API
// only: the accelerometers of the scenario (or of the plain run), the stream of the one that
// reports (gravity, or a trace with --replay), a platform call made to fail, the sensor leaving,
// and at the end what the service saw the library do.
//
// Threads: every member on the host thread; the simulator's functions themselves may be called
// from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/host/console.h"
#include "demo/host/demo_options.h"
#include "vexa_sensor_simulator.h"

namespace vsn::demo {

class Simulation {
public:
    explicit Simulation(const Options& options);

    // Installs the service and sets up the scenario, before HostInit, printing a "simulator: "
    // line for each part. False, with the reason printed, when it cannot: the service is then
    // uninstalled again. A trace the simulator refuses is its own line on standard error.
    bool Start(Console& console);

    // The reporting sensor leaves, as at the end of the scenario "leaves".
    void Leave(Console& console);
    // The reporting sensor's stream has ended (a trace without --loop, after its last row) or
    // stopped: no more samples can come.
    bool StreamEnded() const;
    // The library's sink is attached to the reporting sensor.
    bool SinkAttached() const;

    // The closing lines (the permission requests; with `verbose`, the reporting sensor's reports
    // and interval, whether the library's sink is still attached and the objects still alive once
    // the service is uninstalled), then uninstalls it. Returns those objects: the library keeps
    // the sensor manager and the sensor it uses for as long as it is loaded; those stay alive.
    VsnSimCensus Finish(Console& console, bool verbose);

private:
    const Scenario& scenario_;
    const Options& options_;
    std::vector<std::int32_t> ids_;  // the simulator's ids of the scenario's sensors, in its order
    std::int32_t reporting_ = 0;     // the id of the sensor that reports; 0: none
};

}  // namespace vsn::demo
