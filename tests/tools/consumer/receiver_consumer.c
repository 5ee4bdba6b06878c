/* A receiver of the smallest kind, built against an installed Vexa-Sensor-Receiver through its
 * CMake package component or its pkg-config file: it decodes a sample record (1 g on x) and
 * builds a request. Prints "receiver consumer: ok" and exits 0 when both are as the header says. */
#include <stdio.h>
#include <string.h>

#include "vexa_sensor_receiver.h"

int main(void) {
    /* AccelerometerEvent, handle 1, x stored as -1000000: 1 g. */
    static const unsigned char sample[36] = {1, 0, 0, 0, 1, 0, 0, 0, 0xC0, 0xBD, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const unsigned char period16[36] = {1, 0, 0, 0, 0x83, 0, 0, 0, 16};
    unsigned char request[36];
    VsnRecvEvent event;

    if (VsnRecvDecode(sample, sizeof sample, &event) != VSN_RECV_OK || event.type != 1 || event.x != 1.0 ||
        event.y != 0.0) {
        printf("receiver consumer: the sample decodes as type %d, x %f\n", (int)event.type, event.x);
        return 1;
    }
    VsnRecvEncodeSetPeriod(1, 16, request);
    if (memcmp(request, period16, sizeof request) != 0) {
        printf("receiver consumer: the period request differs\n");
        return 1;
    }
    printf("receiver consumer: ok\n");
    return 0;
}
