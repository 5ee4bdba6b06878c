/*
 * A host's test on the simulator: the sensor's state changes while it is enabled, and each
 * change reaches the library, which logs it with the new state; while disabled it logs none.
 */
#include "example_checks.h"

static void VSN_CALL OnSample(float x, float y, float z) { (void)x, (void)y, (void)z; }

/* The states a sensor goes through, and the number each is logged with. */
static const struct {
    int32_t state;
    const char* logged;
} kStates[] = {{VSN_SIM_INITIALIZING, ", 3)"},
               {VSN_SIM_NO_DATA, ", 2)"},
               {VSN_SIM_ACCESS_DENIED, ", 4)"},
               {VSN_SIM_ERROR, ", 5)"},
               {VSN_SIM_READY, ", 0)"}};

int main(void) {
    static const char kLine[] = "SensorEventHandler::OnStateChanged(";
    const int32_t id = SetUpHost(OnSample, 1);
    size_t row;

    for (row = 0; row < sizeof kStates / sizeof kStates[0]; ++row) {
        printf("state %d:\n", (int)kStates[row].state);
        CheckInt("  VsnSimSetState", VsnSimSetState(id, kStates[row].state), 1);
        CheckInt("  its log line", LogCount(kLine, kStates[row].logged), 1);
    }
    CheckInt("state changes logged", LogCount(kLine, ""), (long)(sizeof kStates / sizeof kStates[0]));

    /* Disabled, the library turns notifications away: no line. */
    FromReceiver(DisableSensor, 0);
    CheckInt("sink attached after the disable", VsnSimIsAttached(id), 0);
    VsnSimSetState(id, VSN_SIM_NO_DATA);
    CheckInt("state changes logged after the disable", LogCount(kLine, ""), (long)(sizeof kStates / sizeof kStates[0]));
    return Finish("state change");
}
