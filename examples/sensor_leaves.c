/*
 * A host's test on the simulator: the enabled sensor leaves (unplugged, or its driver gone). The
 * library logs "Sensor 1 has disappeared" once, no sample comes after, and the host's later
 * disable and enable are safe.
 */
#include "example_checks.h"

static int g_samples;

/* VsnSimDeliver returns after the sample function has returned, so no lock for the count. */
static void VSN_CALL OnSample(float x, float y, float z) {
    (void)x, (void)y, (void)z;
    ++g_samples;
}

int main(void) {
    const int32_t id = SetUpHost(OnSample, 1);

    CheckInt("a reading before the sensor leaves", VsnSimDeliver(id, 0.0, 0.0, -1.0), 1);
    CheckInt("  samples", g_samples, 1);
    CheckInt("VsnSimLeave", VsnSimLeave(id), 1);
    CheckInt("  \"Sensor 1 has disappeared\"", LogCount("Sensor 1 has disappeared", ""), 1);
    CheckInt("a reading after the sensor left reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 0);
    CheckInt("a second leave", VsnSimLeave(id), 0);
    CheckInt("  \"Sensor 1 has disappeared\" still once", LogCount("Sensor 1 has disappeared", ""), 1);

    /* The host does not know yet, and switches the sensor off and on again. */
    FromReceiver(DisableSensor, 0);
    FromReceiver(EnableSensor, 0);
    CheckInt("samples in all", g_samples, 1);
    return Finish("sensor leaves");
}
