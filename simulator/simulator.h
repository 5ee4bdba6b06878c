// The simulated sensor service behind the C API (vexa_sensor_simulator.h): accelerometers the
// host describes, offered through class objects registered in the host's process, so that the
// sensor library's own CoCreateInstance calls reach them; their reports, streams, states and
// leaving; the platform calls made to fail; and what the library did.
//
// Registration: Install starts the service thread (service_thread.h), which joins the
// multithreaded apartment and registers the class objects there, and stays in it until
// Uninstall revokes them there. The library's threads join that apartment (HostInit), where the
// registration is visible; the host's own threads' apartments are left as they are.
//
// Delivery: Deliver, SetState and Leave notify the sink on the service thread and return after
// the sink has returned; called on a thread of the service (from inside a sink), they notify on
// that thread instead, so a sink may call them without waiting for itself. Streams report from
// threads of their own (SimulatedSensor).
//
// Threads: every method may be called from any thread, also from inside a sink. One lock guards
// the service thread's handle; another serialises Install and Uninstall (on a thread of the
// service, an Uninstall that finds one under way leaves the work to it, and an Install fails). No lock of the service
// is held while a sink is called.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simulator/call_failures.h"
#include "simulator/census.h"
#include "simulator/sensor_directory.h"
#include "simulator/service_thread.h"
#include "simulator/simulated_sensor.h"

namespace vsn::sim {

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // S_OK once the class objects are registered (also when they were already), else why not.
    HRESULT Install();
    // Stops every stream, detaches every sink, revokes the class objects, and forgets the
    // sensors and the failures asked for.
    void Uninstall();
    bool installed() const;

    // The new sensor's number, or 0 when memory is exhausted.
    std::int32_t AddAccelerometer(AccelerometerDescription description);
    // The sensor by number, or null.
    ComPtr<SimulatedSensor> Find(std::int32_t number) const;

    // False for an unknown sensor, one that has left, or (Deliver) no sink to receive it.
    bool Deliver(std::int32_t number, const Acceleration& reading);
    bool SetState(std::int32_t number, SensorState state);
    bool Leave(std::int32_t number);
    bool StreamGravity(std::int32_t number);
    // False, with `problem` set when the file is at fault, when the stream did not start.
    // Throws std::bad_alloc when memory runs out (the caller says so: the file is named).
    bool StreamTrace(std::int32_t number, const char* path, bool loop, std::string& problem);
    bool StopStream(std::int32_t number);
    // True while the sensor has a stream that has not ended: waiting for a sink or reporting.
    bool Streaming(std::int32_t number) const;

    CallFailures& failures() { return *failures_; }
    CensusCounts Counts() const { return census_->Counts(); }

private:
    // Runs `work` on the service thread, or on the calling thread when that is one of the
    // service's or the service is not installed.
    void OnService(const std::function<void()>& work);
    HRESULT RegisterClassObjects();
    void RevokeClassObjects();

    const std::shared_ptr<Census> census_ = std::make_shared<Census>();
    const std::shared_ptr<CallFailures> failures_ = std::make_shared<CallFailures>();
    const std::shared_ptr<SensorDirectory> sensors_ = std::make_shared<SensorDirectory>();

    std::mutex installing_;  // held by Install and Uninstall
    std::mutex adding_;      // held by AddAccelerometer
    mutable std::mutex mutex_;
    std::shared_ptr<ServiceThread> service_;  // guarded by mutex_; set while installed
    std::vector<DWORD> cookies_;              // guarded by installing_; used on the service thread
};

}  // namespace vsn::sim
