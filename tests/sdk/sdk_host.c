/*
 * A plain C host, as a host developer would write it against the SDK: installs a log callback,
 * calls HostInit and prints every line the library logs, then sends a StopReceiver record
 * through its own send function. Ends with "sdk host: ok" and exit status 0 when the callback
 * received HostInit's lines (HostInit itself may fail: without a sensor service it still logs
 * why) and the record arrived. C89, so it compiles under every C standard.
 */
#include <stdio.h>

#include "vexa_sensor_native.h"

static int g_log_lines;
static int g_stop_records;

/* Callbacks are VSN_CALL, like the library's functions, whatever the compiler's default. */
static void VSN_CALL PrintLogLine(const char* line) {
    ++g_log_lines;
    printf("log: %s\n", line);
}

static void VSN_CALL CountStopRecord(const SensorMsg* msg) {
    if (msg->type == StopReceiver) ++g_stop_records;
}

int main(void) {
    int32_t initialised;

    printf("header version: %s (%d.%d.%d)\n", VSN_VERSION_STRING, VSN_VERSION_MAJOR, VSN_VERSION_MINOR,
           VSN_VERSION_PATCH);
    LoggerSetCallback(PrintLogLine);
    initialised = HostInit();
    printf("HostInit: %d\n", (int)initialised);
    SensorMsgSendStopReceiver(CountStopRecord);
    LoggerSetCallback(NULL);

    if (g_log_lines == 0 || g_stop_records != 1) {
        printf("sdk host: %d log lines, %d StopReceiver records\n", g_log_lines, g_stop_records);
        return 1;
    }
    printf("sdk host: ok\n");
    return 0;
}
