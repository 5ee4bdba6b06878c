/*
 * The simulator's header as a C host compiles it: its types filled in and its functions
 * referenced (compiled only). C89, so it compiles under every C standard.
 */
#include "vexa_sensor_simulator.h"

int32_t SimulatedAccelerometer(void) {
    VsnSimAccelerometer sensor;
    VsnSimCensus census;
    int32_t id;

    if (!VsnSimInstall()) return 0;
    sensor.size = (uint32_t)sizeof sensor;
    sensor.name = "Example Accelerometer";
    sensor.vendor = "Example";
    sensor.model = "X1";
    sensor.minIntervalMs = 16;
    sensor.state = VSN_SIM_READY;
    sensor.permission = VSN_SIM_PERMISSION_GRANT;
    id = VsnSimAddAccelerometer(&sensor);
    VsnSimFailCall("ISensor::SetEventSink", (int32_t)0x80004005L, 1);
    VsnSimDeliver(id, 0.0, 0.0, -1.0);
    VsnSimGetCensus(&census);
    VsnSimUninstall();
    return id + census.sensors + (int32_t)VsnSimRequestedInterval(id) + (int32_t)VsnSimReportsDelivered(id);
}
