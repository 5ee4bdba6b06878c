/* The public header compiles as plain C, and its types are usable from C. */
#include "vexa_sensor_native.h"

static void SendFromC(const SensorMsg* msg) { (void)msg; }

int vsn_header_c_record_size(void) {
    SensorMsgSendFn send = SendFromC;
    SensorMsg msg = {0};
    msg.type = AccelerometerEvent;
    send(&msg);
    return (int)sizeof(SensorMsg);
}
