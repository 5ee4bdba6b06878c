// A C++ host: the header under every C++ standard, its functions called and its callback types
// taken by functions of the host's own (the logic of sdk_host.c, compiled only).
#include <stdio.h>

#include "vexa_sensor_native.h"
#include "vexa_sensor_simulator.h"

namespace {

int g_log_lines = 0;
int g_stop_records = 0;

void VSN_CALL PrintLogLine(const char* line) {
    ++g_log_lines;
    printf("log: %s\n", line);
}

void VSN_CALL CountStopRecord(const SensorMsg* msg) {
    if (msg->type == StopReceiver) ++g_stop_records;
}

}  // namespace

// From C++11 on the header says that the functions do not throw.
#if __cplusplus >= 201103L
static_assert(noexcept(HostInit()), "the header declares the functions noexcept");
static_assert(noexcept(VsnSimInstall()), "the simulator's header declares its functions noexcept");
#endif

int main() {
    printf("header version: %s\n", VSN_VERSION_STRING);
    const LogCallback log = PrintLogLine;
    LoggerSetCallback(log);
    printf("HostInit: %d\n", static_cast<int>(HostInit()));
    SensorMsgSendStopReceiver(CountStopRecord);
    LoggerSetCallback(0);

    if (g_log_lines == 0 || g_stop_records != 1) {
        printf("sdk host: %d log lines, %d StopReceiver records\n", g_log_lines, g_stop_records);
        return 1;
    }
    printf("sdk host: ok\n");
    return 0;
}
