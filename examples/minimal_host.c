/*
 * The smallest host: the library wired to a transport, whose receiver sits at the other end.
 * Here the transport is a loopback and the receiver is in this process: it enables the sensor,
 * sets its period and prints the samples it decodes; Vexa-Sensor-Simulator stands in for the
 * PC's accelerometer, so the program runs anywhere. Exits 0 after three samples.
 */
#include <stdio.h>

#include "vexa_sensor_native.h"

static void transport_send(const SensorMsg* msg, size_t bytes); /* the host's link to the receiver */

static void VSN_CALL OnLog(const char* line) { fprintf(stderr, "%s\n", line); }
static void VSN_CALL ToReceiver(const SensorMsg* msg) { transport_send(msg, 36); }
static void VSN_CALL OnSample(float x, float y, float z) { SensorMsgSendAccelerometerEvent(x, y, z, ToReceiver); }

static int start(void) {
    LoggerSetCallback(OnLog);
    SensorMsgInit(HostEnableSensor, HostSetSensorPeriod);  /* receiver requests reach the sensor */
    return HostInit() && HostSetupAccelerometer(OnSample); /* samples flow once the receiver enables handle 1 */
}

static void on_transport_record(const SensorMsg* msg) { SensorMsgHandleMessage(msg); }

/* The rest stands in for what a PC has: a receiver at the transport's other end, and a sensor. */
#include <string.h>

#include "vexa_sensor_simulator.h"

static int g_samples;

/* The receiver: decodes what arrives (millionths of g, sign inverted) and prints the samples. */
static void transport_send(const SensorMsg* msg, size_t bytes) {
    SensorMsg record;
    memset(&record, 0, sizeof record);
    memcpy(&record, msg, bytes);
    if (record.type == AccelerometerEvent) {
        printf("sample %d: x %.3f, y %.3f, z %.3f g\n", ++g_samples, -(double)record.values[0] / 1e6,
               -(double)record.values[1] / 1e6, -(double)record.values[2] / 1e6);
    }
}

/* A request of the receiver, back through the transport. */
static void receiver_request(int32_t type, uint32_t period) {
    SensorMsg msg;
    memset(&msg, 0, sizeof msg);
    msg.handle = 1;
    msg.type = type;
    msg.values[0] = (int64_t)period;
    on_transport_record(&msg);
}

int main(void) {
    VsnSimAccelerometer sensor = {
        sizeof(VsnSimAccelerometer), "Example Accelerometer", "Vendor", "Model", 16, VSN_SIM_READY,
        VSN_SIM_PERMISSION_GRANT};
    int32_t id;
    int i;

    VsnSimInstall(); /* before HostInit */
    id = VsnSimAddAccelerometer(&sensor);
    if (!start()) return 1;
    receiver_request(EnableSensor, 0);
    receiver_request(SetSensorPeriod, 50);
    for (i = 1; i <= 3; ++i) VsnSimDeliver(id, 0.25 * i, -0.5, -1.0); /* returns after OnSample */
    receiver_request(DisableSensor, 0);
    printf("minimal host: %d samples\n", g_samples);
    return g_samples == 3 ? 0 : 1;
}
