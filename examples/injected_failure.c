/*
 * A host's test on the simulator: a platform call fails once (VsnSimFailCall). The library logs
 * its "Cannot ..." line, and the next try works again: a failed enable leaves the sensor
 * disabled until the host enables it again, a failed value read loses that sample only.
 */
#include "example_checks.h"

static int g_samples;

/* VsnSimDeliver returns after the sample function has returned, so no lock for the count. */
static void VSN_CALL OnSample(float x, float y, float z) {
    (void)x, (void)y, (void)z;
    ++g_samples;
}

/* E_FAIL. The lines end in the system's text for it: "Unspecified error" on Windows. */
#define E_FAIL_STATUS ((int32_t)0x80004005)

int main(void) {
    const int32_t id = SetUpHost(OnSample, 0);

    printf("ISensor::SetEventSink fails once:\n");
    CheckInt("  VsnSimFailCall", VsnSimFailCall("ISensor::SetEventSink", E_FAIL_STATUS, 1), 1);
    FromReceiver(EnableSensor, 0);
    CheckInt("  \"Cannot enable sensor: ...\"", LogCount("Cannot enable sensor: ", ""), 1);
    CheckInt("  sink attached after the failed enable", VsnSimIsAttached(id), 0);
    CheckInt("  a reading reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 0);
    FromReceiver(EnableSensor, 0);
    CheckInt("  sink attached after the enable again", VsnSimIsAttached(id), 1);
    CheckInt("  a reading reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 1);
    CheckInt("  samples", g_samples, 1);

    printf("ISensorDataReport::GetSensorValue fails once:\n");
    CheckInt("  VsnSimFailCall", VsnSimFailCall("ISensorDataReport::GetSensorValue", E_FAIL_STATUS, 1), 1);
    CheckInt("  the reading reaches the sink", VsnSimDeliver(id, 0.5, 0.0, -1.0), 1);
    CheckInt("  \"Cannot get accelerometer X value: ...\"", LogCount("Cannot get accelerometer X value: ", ""), 1);
    CheckInt("  samples: that one is lost", g_samples, 1);
    CheckInt("  the next reading reaches the sink", VsnSimDeliver(id, 0.5, 0.0, -1.0), 1);
    CheckInt("  samples: it is not", g_samples, 2);
    CheckInt("  \"Cannot\" lines in all", LogCount("Cannot ", ""), 2);
    return Finish("injected failure");
}
