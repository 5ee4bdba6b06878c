/* A host of the smallest kind, built against an installed Vexa-Sensor-Native through its CMake
 * package or its pkg-config file, and linked to the library (no run-time loading): it routes
 * the log, turns a sample into a record and checks the record, and calls HostInit, which logs
 * its entry line (and, where no sensor service answers, why it failed). Prints
 * "consumer: ok" and exits 0 when everything arrived as the header says. */
#include <stdio.h>
#include <string.h>

#include "vexa_sensor_native.h"

static int g_logLines;
static char g_firstLine[256];
static SensorMsg g_lastRecord;
static int g_records;

static void OnLog(const char* line) {
    if (g_logLines++ == 0) {
        strncpy(g_firstLine, line, sizeof g_firstLine - 1);
    }
    fprintf(stderr, "log: %s\n", line);
}

static void ToReceiver(const SensorMsg* msg) {
    g_lastRecord = *msg;
    ++g_records;
}

int main(void) {
    int32_t initialised;
    LoggerSetCallback(OnLog);

    SensorMsgSendAccelerometerEvent(1.0f, -0.5f, 0.0f, ToReceiver);
    if (g_records != 1 || g_lastRecord.handle != 1 || g_lastRecord.type != AccelerometerEvent ||
        g_lastRecord.values[0] != -1000000 || g_lastRecord.values[1] != 500000 || g_lastRecord.values[2] != 0) {
        fprintf(stderr, "consumer: the AccelerometerEvent record is not as the header says\n");
        return 1;
    }
    SensorMsgSendStopReceiver(ToReceiver);
    if (g_records != 2 || g_lastRecord.type != StopReceiver || g_lastRecord.handle != 0) {
        fprintf(stderr, "consumer: the StopReceiver record is not as the header says\n");
        return 1;
    }
    HostSetOrientation(2);

    initialised = HostInit();
    if (strcmp(g_firstLine, "HostInit()") != 0) {
        fprintf(stderr, "consumer: HostInit's entry line did not arrive\n");
        return 1;
    }
    printf("consumer: HostInit returned %d after %d log lines\n", (int)initialised, g_logLines);
    printf("consumer: ok\n");
    return 0;
}
