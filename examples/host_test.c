/*
 * A host's test without a sensor: Vexa-Sensor-Simulator stands in for the platform's sensor
 * service, and the host wires Vexa-Sensor-Native as on a PC with an accelerometer. The test
 * plays the receiver: it enables the sensor and sets its period with the records a receiver
 * sends, delivers readings through the simulator in each display orientation, and checks the
 * samples and the AccelerometerEvent records that come back, then disables the sensor,
 * uninstalls the simulator and checks that the library gave back what it does not keep.
 *
 * Prints every check; exits 0 when all passed, 1 otherwise. Runs where no sensor is (a CI
 * runner, a VM, Wine), linked to both libraries, with both beside it on Windows. Plain C89;
 * the checks, the log it keeps and the setup are example_checks.h's, beside it.
 */
#include "example_checks.h"

/* What reached the host's functions: the samples (on a thread of the sensor service) and the
 * records sent from them. VsnSimDeliver returns after the sample function has returned, so the
 * test reads them after each delivery without a lock. */
static int g_samples;
static float g_sample[3];
static int g_records;
static SensorMsg g_record;

static void VSN_CALL ToReceiver(const SensorMsg* msg) {
    g_record = *msg; /* valid only during the call */
    ++g_records;
}

static void VSN_CALL OnSample(float x, float y, float z) {
    g_sample[0] = x;
    g_sample[1] = y;
    g_sample[2] = z;
    ++g_samples;
    SensorMsgSendAccelerometerEvent(x, y, z, ToReceiver);
}

/* The periods the receiver asks for, and the interval the sensor gets: never below its
 * minimum, 16 ms here. */
static const struct {
    uint32_t period;
    uint32_t interval;
} kPeriods[] = {{50, 50}, {5, 16}};

/* Readings in g, and the sample each gives in each display orientation: 1 and 2 turn x and y
 * around, z stays. The values are exact in float, so the samples compare equal. */
static const struct {
    uint32_t orientation;
    double reading[3];
    float sample[3];
} kReadings[] = {
    {0, {0.5, -0.25, -1.0}, {0.5f, -0.25f, -1.0f}},
    {1, {0.5, -0.25, -1.0}, {-0.5f, 0.25f, -1.0f}},
    {2, {-0.125, 0.75, 0.0}, {0.125f, -0.75f, 0.0f}},
    {3, {-0.125, 0.75, 0.0}, {-0.125f, 0.75f, 0.0f}},
};

/* The check lines of each axis. */
static const char* const kSampleChecks[3] = {"  sample x (millionths of g)", "  sample y (millionths of g)",
                                             "  sample z (millionths of g)"};
static const char* const kRecordChecks[3] = {"  record values[0]", "  record values[1]", "  record values[2]"};

int main(void) {
    const long readings = (long)(sizeof kReadings / sizeof kReadings[0]);
    VsnSimCensus census;
    int32_t id;
    size_t row;
    int axis;

    id = SetUpHost(OnSample, 0);
    CheckInt("the library's line of the sensor's minimum interval", LogCount("Minimum sample period is 16", ""), 1);
    CheckInt("permission requests for a ready sensor", VsnSimPermissionRequests(id), 0);
    CheckInt("sink attached before EnableSensor", VsnSimIsAttached(id), 0);
    CheckInt("a reading before EnableSensor reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 0);

    FromReceiver(EnableSensor, 0);
    CheckInt("sink attached after EnableSensor", VsnSimIsAttached(id), 1);
    CheckInt("the library's line of the enable", LogCount("Enabling sensor 1, handler ", ""), 1);

    for (row = 0; row < sizeof kPeriods / sizeof kPeriods[0]; ++row) {
        printf("SetSensorPeriod %u ms:\n", (unsigned)kPeriods[row].period);
        FromReceiver(SetSensorPeriod, kPeriods[row].period);
        CheckInt("  the interval the sensor got", (long)VsnSimRequestedInterval(id), (long)kPeriods[row].interval);
    }

    for (row = 0; row < sizeof kReadings / sizeof kReadings[0]; ++row) {
        const int samples = g_samples;
        const int records = g_records;
        printf("orientation %u, reading (%g, %g, %g) g:\n", (unsigned)kReadings[row].orientation,
               kReadings[row].reading[0], kReadings[row].reading[1], kReadings[row].reading[2]);
        HostSetOrientation(kReadings[row].orientation);
        CheckInt("  VsnSimDeliver",
                 VsnSimDeliver(id, kReadings[row].reading[0], kReadings[row].reading[1], kReadings[row].reading[2]), 1);
        CheckInt("  samples", g_samples - samples, 1);
        CheckInt("  records", g_records - records, 1);
        for (axis = 0; axis < 3; ++axis) {
            /* The record carries the sample in millionths of g, sign inverted. */
            const long expected = (long)(kReadings[row].sample[axis] * 1000000.0f);
            CheckInt(kSampleChecks[axis], (long)(g_sample[axis] * 1000000.0f), expected);
            CheckInt(kRecordChecks[axis], (long)g_record.values[axis], -expected);
        }
        CheckInt("  record type", g_record.type, AccelerometerEvent);
        CheckInt("  record handle", g_record.handle, 1);
    }
    CheckInt("VsnSimReportsDelivered", (long)VsnSimReportsDelivered(id), readings);

    FromReceiver(DisableSensor, 0);
    CheckInt("sink attached after DisableSensor", VsnSimIsAttached(id), 0);
    CheckInt("a reading after DisableSensor reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 0);
    CheckInt("samples in all", g_samples, readings);

    /* After the uninstall only what the library keeps for as long as it is loaded, by design,
     * is alive: the sensor manager and the sensor. */
    VsnSimUninstall();
    LoggerSetCallback(NULL);
    memset(&census, 0xff, sizeof census);
    VsnSimGetCensus(&census);
    CheckInt("alive after VsnSimUninstall: sensor managers", census.managers, 1);
    CheckInt("alive after VsnSimUninstall: sensors", census.sensors, 1);
    CheckInt("alive after VsnSimUninstall: sensor collections", census.collections, 0);
    CheckInt("alive after VsnSimUninstall: data reports", census.reports, 0);
    CheckInt("alive after VsnSimUninstall: value sets", census.valueSets, 0);
    CheckInt("alive after VsnSimUninstall: class objects", census.classObjects, 0);

    return Finish("host test");
}
