/*
 * A host's test without a sensor: Vexa-Sensor-Simulator stands in for the platform's sensor
 * service, and the host wires Vexa-Sensor-Native as on a PC with an accelerometer. The test
 * plays the receiver: it enables the sensor and sets its period with the records a receiver
 * sends, delivers readings through the simulator in each display orientation, and checks the
 * samples and the AccelerometerEvent records that come back, then disables the sensor,
 * uninstalls the simulator and checks that the library gave back what it does not keep.
 *
 * Prints every check; exits 0 when all passed, 1 otherwise. Runs where no sensor is (a CI
 * runner, a VM, Wine), linked to both libraries, with both beside it on Windows. Plain C89.
 */
#include <stdio.h>
#include <string.h>

#include "vexa_sensor_native.h"
#include "vexa_sensor_simulator.h"

static int g_checks;
static int g_failures;

/* One check: its line, and a failure counted when it did not hold. */
static void CheckInt(const char* what, long actual, long expected) {
    ++g_checks;
    if (actual == expected) {
        printf("ok:   %s: %ld\n", what, actual);
    } else {
        ++g_failures;
        printf("FAIL: %s: %ld, expected %ld\n", what, actual, expected);
    }
}

/* What reached the host's functions: the samples (on a thread of the sensor service) and the
 * records sent from them. VsnSimDeliver returns after the sample function has returned, so the
 * test reads them after each delivery without a lock. */
static int g_samples;
static float g_sample[3];
static int g_records;
static SensorMsg g_record;

static void VSN_CALL OnLog(const char* line) { printf("log: %s\n", line); }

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

/* A record from the receiver, handed to the library as the host's transport would. */
static void FromReceiver(int32_t type, uint32_t period) {
    SensorMsg msg;
    memset(&msg, 0, sizeof msg);
    msg.handle = 1;
    msg.type = type;
    msg.values[0] = (int64_t)period;
    SensorMsgHandleMessage(&msg);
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
    VsnSimAccelerometer accelerometer;
    VsnSimCensus census;
    int32_t id;
    size_t row;
    int axis;

    /* The simulated service first, then the library: HostInit's sensor manager is the
     * simulator's. */
    CheckInt("VsnSimInstall", VsnSimInstall(), 1);
    memset(&accelerometer, 0, sizeof accelerometer);
    accelerometer.size = sizeof accelerometer;
    accelerometer.name = "Example Accelerometer";
    accelerometer.vendor = "Example Vendor";
    accelerometer.model = "Example Model";
    accelerometer.minIntervalMs = 16;
    accelerometer.state = VSN_SIM_READY;
    accelerometer.permission = VSN_SIM_PERMISSION_GRANT;
    id = VsnSimAddAccelerometer(&accelerometer);
    CheckInt("VsnSimAddAccelerometer gives the first id", id, 1);

    /* The host, wired as on a PC with an accelerometer. */
    LoggerSetCallback(OnLog);
    SensorMsgInit(HostEnableSensor, HostSetSensorPeriod);
    CheckInt("HostInit", HostInit(), 1);
    CheckInt("HostSetupAccelerometer", HostSetupAccelerometer(OnSample), 1);
    CheckInt("permission requests for a ready sensor", VsnSimPermissionRequests(id), 0);
    CheckInt("sink attached before EnableSensor", VsnSimIsAttached(id), 0);
    CheckInt("a reading before EnableSensor reaches a sink", VsnSimDeliver(id, 0.0, 0.0, -1.0), 0);

    FromReceiver(EnableSensor, 0);
    CheckInt("sink attached after EnableSensor", VsnSimIsAttached(id), 1);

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

    if (g_failures != 0) {
        printf("host test: %d of %d checks failed\n", g_failures, g_checks);
        return 1;
    }
    printf("host test: all %d checks passed\n", g_checks);
    return 0;
}
