/*
 * The receiver library's header as a receiver compiles it: its types filled in and its functions
 * referenced (compiled only), in C89 and C99 and, through receiver_header.cpp, in C++.
 */
#include "vexa_sensor_receiver.h"

static void VSN_RECV_CALL OnRecord(void* context, const unsigned char record[36]) {
    VsnRecvEvent event;
    if (VsnRecvDecode(record, VSN_RECV_RECORD_BYTES, &event) == VSN_RECV_OK && event.type == VSN_RECV_REATTACH) {
        *(int32_t*)context = event.handle;
    }
}

int32_t ReceiveRecords(const unsigned char* bytes, size_t size) {
    VsnRecvStream stream;
    unsigned char request[VSN_RECV_RECORD_BYTES];
    int32_t handle = 0;
    size_t records;

    VsnRecvStreamInit(&stream);
    records = VsnRecvStreamFeed(&stream, bytes, size, OnRecord, &handle);
    VsnRecvEncodeEnable(1, request);
    VsnRecvEncodeDisable(1, request);
    VsnRecvEncodeSetPeriod(1, 16u, request);
    return handle + (int32_t)records + (int32_t)VsnRecvStreamPending(&stream) +
           (int32_t)VsnRecvStatusText(VSN_RECV_TOO_SHORT)[0] + request[4];
}
