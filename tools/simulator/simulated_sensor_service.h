// The simulated sensor service: one accelerometer behind class objects for the sensor manager,
// the sensor collection and the value set, registered in the calling process with
// CoRegisterClassObject, so that the library's own CoCreateInstance calls reach them, on the
// Windows build as on the Linux stand-in. A host that wants the simulation makes the service
// after joining COM and before HostInit; nothing of it is inside the library.
//
// Threads: made, shut down and destroyed on one host thread that has joined COM; the objects it
// hands out may be used from any thread (see each class).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simulator/census.h"
#include "simulator/simulated_sensor.h"

namespace vsn::sim {

class SimulatedSensorService {
public:
    // Registers the three class objects; the calling thread must have joined COM. A failure is
    // kept in registration() and the service registers nothing.
    explicit SimulatedSensorService(std::uint32_t noiseStart = 1);
    ~SimulatedSensorService();
    SimulatedSensorService(const SimulatedSensorService&) = delete;
    SimulatedSensorService& operator=(const SimulatedSensorService&) = delete;

    // S_OK, or the status of the registration that failed.
    HRESULT registration() const { return registration_; }

    // Revokes the class objects and, as the platform does when its service goes, detaches any
    // sink still attached and stops the report thread. Later calls do nothing.
    void Shutdown();

    SimulatedSensor& accelerometer() const { return *accelerometer_.get(); }
    CensusCounts Counts() const { return census_->Counts(); }
    // One line for a host's log: reports delivered, the interval, whether a sink is attached,
    // and the objects still alive by kind.
    std::string Summary() const;

private:
    std::shared_ptr<Census> census_;
    ComPtr<SimulatedSensor> accelerometer_;
    std::vector<DWORD> cookies_;
    HRESULT registration_ = S_OK;
};

}  // namespace vsn::sim
