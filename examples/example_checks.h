/*
 * What the host tests on the simulator share: a simulated accelerometer and the library wired to
 * it, the library's log kept for the checks, and a line for every check. Each test is one
 * process (the library sets up once per load), prints its checks and exits 0 when all passed.
 */
#ifndef VSN_EXAMPLE_CHECKS_H
#define VSN_EXAMPLE_CHECKS_H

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

/* The last line, and the exit status. */
static int Finish(const char* test) {
    if (g_failures != 0) {
        printf("%s: %d of %d checks failed\n", test, g_failures, g_checks);
        return 1;
    }
    printf("%s: all %d checks passed\n", test, g_checks);
    return 0;
}

/* The log, and the lines that begin with `prefix` and end with `suffix` ("" for a whole line).
 * Lines come from the host's calls, and from the sensor service's threads inside a simulator
 * call that returns after the library's sink has returned (VsnSimDeliver, VsnSimSetState,
 * VsnSimLeave), so never two at once here, and the test reads them without a lock. A host
 * whose lines may come concurrently (from a stream's failed reads) takes a lock in KeepLog. */
static char g_log[64][256];
static int g_log_lines;

static void VSN_CALL KeepLog(const char* line) {
    printf("log: %s\n", line);
    if (g_log_lines < (int)(sizeof g_log / sizeof g_log[0])) {
        strncpy(g_log[g_log_lines], line, sizeof g_log[0] - 1);
        ++g_log_lines;
    }
}

static long LogCount(const char* prefix, const char* suffix) {
    const size_t prefixLength = strlen(prefix);
    const size_t suffixLength = strlen(suffix);
    long found = 0;
    int i;
    for (i = 0; i < g_log_lines; ++i) {
        const size_t length = strlen(g_log[i]);
        found += length >= prefixLength + suffixLength && strncmp(g_log[i], prefix, prefixLength) == 0 &&
                 strcmp(g_log[i] + length - suffixLength, suffix) == 0;
    }
    return found;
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

/* The simulator installed with one ready accelerometer, its minimum interval 16 ms, and the
 * library wired to it, samples going to `onSample`; the receiver's EnableSensor when `enable`.
 * The sensor's id, 1. */
static int32_t SetUpHost(AccelerometerSampleFn onSample, int enable) {
    VsnSimAccelerometer sensor = {
        sizeof(VsnSimAccelerometer), "Example Accelerometer", "Example Vendor", "Example Model", 16, VSN_SIM_READY,
        VSN_SIM_PERMISSION_GRANT};
    int32_t id;
    /* The simulated service first, then the library: HostInit's sensor manager is the
     * simulator's. */
    CheckInt("VsnSimInstall", VsnSimInstall(), 1);
    id = VsnSimAddAccelerometer(&sensor);
    CheckInt("VsnSimAddAccelerometer gives the first id", id, 1);
    /* The host, wired as on a PC with an accelerometer. */
    LoggerSetCallback(KeepLog);
    SensorMsgInit(HostEnableSensor, HostSetSensorPeriod);
    CheckInt("HostInit", HostInit(), 1);
    CheckInt("HostSetupAccelerometer", HostSetupAccelerometer(onSample), 1);
    if (enable) {
        FromReceiver(EnableSensor, 0);
        CheckInt("sink attached after EnableSensor", VsnSimIsAttached(id), 1);
    }
    return id;
}

#endif /* VSN_EXAMPLE_CHECKS_H */
