#include "simulator/simulated_sensor_service.h"

#include "com/identifiers.h"
#include "simulator/simulated_class_factory.h"
#include "simulator/simulated_sensor_collection.h"
#include "simulator/simulated_sensor_manager.h"
#include "simulator/simulated_values.h"

namespace vsn::sim {

SimulatedSensorService::SimulatedSensorService(std::uint32_t noiseStart)
    : census_(std::make_shared<Census>()), accelerometer_(MakeComObject<SimulatedSensor>(census_, noiseStart)) {
    const ComPtr<ISensor> accelerometer(accelerometer_.get());
    const struct {
        const CLSID& clsid;
        SimulatedClassFactory::Maker maker;
    } classes[] = {
        {VSN_CLSID_SensorManager, MakerOf<SimulatedSensorManager>(census_, accelerometer)},
        {VSN_CLSID_SensorCollection, MakerOf<SimulatedSensorCollection>(census_)},
        {VSN_CLSID_PortableDeviceValues, MakerOf<SimulatedValues>(census_)},
    };
    for (const auto& entry : classes) {
        // CoRegisterClassObject takes a reference of its own; CoRevokeClassObject gives it back.
        ComPtr<SimulatedClassFactory> factory = MakeComObject<SimulatedClassFactory>(census_, entry.maker);
        DWORD cookie = 0;
        registration_ =
            CoRegisterClassObject(entry.clsid, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        if (FAILED(registration_)) {
            // Takes back the registrations that succeeded: if the third class fails, the two
            // cookies already stored are revoked. The failing status stays in registration_.
            Shutdown();
            return;
        }
        cookies_.push_back(cookie);
    }
}

SimulatedSensorService::~SimulatedSensorService() { Shutdown(); }

void SimulatedSensorService::Shutdown() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    // Emptied so that the destructor, running after an explicit Shutdown, does not revoke the same
    // cookies twice.
    cookies_.clear();
    accelerometer_->StopReporting();
}

std::string SimulatedSensorService::Summary() const {
    const SimulatedSensor& sensor = accelerometer();
    return std::to_string(sensor.reportsDelivered()) + " reports delivered at " +
           std::to_string(sensor.reportInterval()) + " ms, sink " + (sensor.sinkAttached() ? "attached" : "detached") +
           "; alive: " + Counts().DescribeAlive();
}

}  // namespace vsn::sim
