/* The receiver's side of the SensorMsg record: decoding, the requests, a byte stream cut into
 * records. Byte by byte throughout, so the record is read at any alignment and in little-endian
 * order whatever the receiver's own. */
/* The definitions below are the library's: never imported from its DLL, exported by the build's
 * export list on Windows and by their visibility elsewhere. A receiver that compiles this file
 * into itself on Windows defines VSN_RECV_STATIC for every file instead. */
#if !defined(VSN_RECV_STATIC) && !defined(VSN_RECV_BUILDING_LIBRARY)
#define VSN_RECV_BUILDING_LIBRARY
#endif
#include "vexa_sensor_receiver.h"

#include <string.h>

#define RECORD_BYTES VSN_RECV_RECORD_BYTES

static uint32_t ReadU32(const unsigned char* at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

static uint64_t ReadU64(const unsigned char* at) { return (uint64_t)ReadU32(at) | (uint64_t)ReadU32(at + 4) << 32; }

static void WriteU32(unsigned char* at, uint32_t value) {
    at[0] = (unsigned char)(value & 0xFFu);
    at[1] = (unsigned char)(value >> 8 & 0xFFu);
    at[2] = (unsigned char)(value >> 16 & 0xFFu);
    at[3] = (unsigned char)(value >> 24 & 0xFFu);
}

/* Two's complement without relying on the implementation's conversion of out-of-range values. */
static int32_t ToInt32(uint32_t bits) {
    return bits <= (uint32_t)INT32_MAX ? (int32_t)bits : (int32_t)(bits - (uint32_t)INT32_MAX - 1u) + INT32_MIN;
}

static int64_t ToInt64(uint64_t bits) {
    return bits <= (uint64_t)INT64_MAX ? (int64_t)bits : (int64_t)(bits - (uint64_t)INT64_MAX - 1u) + INT64_MIN;
}

/* Millionths of g, sign inverted, back to g. Negated as an integer, so 0 gives +0; INT64_MIN,
 * the one value with no negation, stands for NaN. */
static double Acceleration(int64_t stored) {
    if (stored == INT64_MIN) {
        /* A quiet NaN by its bits: C99 leaves <math.h>'s NAN optional. */
        const uint64_t bits = UINT64_C(0x7FF8000000000000);
        double nan;
        memcpy(&nan, &bits, sizeof nan);
        return nan;
    }
    return (double)-stored / 1000000.0;
}

static VsnRecvStatus StatusOfType(int32_t type) {
    switch (type) {
        case VSN_RECV_ACCELEROMETER_EVENT:
        case VSN_RECV_REATTACH:
        case VSN_RECV_STOP_RECEIVER: return VSN_RECV_OK;
        case VSN_RECV_ENABLE_SENSOR:
        case VSN_RECV_DISABLE_SENSOR:
        case VSN_RECV_SET_SENSOR_PERIOD: return VSN_RECV_WRONG_DIRECTION;
        default: return VSN_RECV_UNKNOWN_TYPE;
    }
}

VsnRecvStatus VSN_RECV_CALL VsnRecvDecode(const void* bytes, size_t size, VsnRecvEvent* event) {
    const unsigned char* const record = (const unsigned char*)bytes;
    VsnRecvEvent decoded;
    int axis;
    memset(&decoded, 0, sizeof decoded);
    if (record == NULL || size < RECORD_BYTES) {
        if (event != NULL) *event = decoded;
        return VSN_RECV_TOO_SHORT;
    }
    decoded.handle = ToInt32(ReadU32(record));
    decoded.type = ToInt32(ReadU32(record + 4));
    for (axis = 0; axis < 3; ++axis) decoded.raw[axis] = ToInt64(ReadU64(record + 8 + 8 * axis));
    decoded.x = Acceleration(decoded.raw[0]);
    decoded.y = Acceleration(decoded.raw[1]);
    decoded.z = Acceleration(decoded.raw[2]);
    decoded.reserved = ReadU32(record + 32);
    if (event != NULL) *event = decoded;
    return StatusOfType(decoded.type);
}

const char* VSN_RECV_CALL VsnRecvStatusText(VsnRecvStatus status) {
    switch (status) {
        case VSN_RECV_OK: return "ok";
        case VSN_RECV_TOO_SHORT: return "too short: a record has 36 bytes";
        case VSN_RECV_UNKNOWN_TYPE: return "unknown type: not a record type";
        case VSN_RECV_WRONG_DIRECTION: return "wrong direction: a request, which goes from the receiver to the host";
        default: return "not a status";
    }
}

static void EncodeRequest(int32_t handle, VsnRecvType type, uint32_t period, unsigned char* record) {
    if (record == NULL) return;
    memset(record, 0, RECORD_BYTES);
    WriteU32(record, (uint32_t)handle);
    WriteU32(record + 4, (uint32_t)type);
    WriteU32(record + 8, period);
}

void VSN_RECV_CALL VsnRecvEncodeEnable(int32_t handle, unsigned char record[36]) {
    EncodeRequest(handle, VSN_RECV_ENABLE_SENSOR, 0, record);
}

void VSN_RECV_CALL VsnRecvEncodeDisable(int32_t handle, unsigned char record[36]) {
    EncodeRequest(handle, VSN_RECV_DISABLE_SENSOR, 0, record);
}

void VSN_RECV_CALL VsnRecvEncodeSetPeriod(int32_t handle, uint32_t periodMs, unsigned char record[36]) {
    EncodeRequest(handle, VSN_RECV_SET_SENSOR_PERIOD, periodMs, record);
}

void VSN_RECV_CALL VsnRecvStreamInit(VsnRecvStream* stream) {
    if (stream != NULL) memset(stream, 0, sizeof *stream);
}

size_t VSN_RECV_CALL VsnRecvStreamFeed(VsnRecvStream* stream, const void* bytes, size_t size, VsnRecvRecordFn onRecord,
                                       void* context) {
    const unsigned char* next = (const unsigned char*)bytes;
    size_t records = 0;
    if (stream == NULL) return 0;
    if (stream->count >= RECORD_BYTES) stream->count = 0; /* never initialised, or overwritten */
    if (next == NULL || size == 0) return 0;              /* also no memcpy from a null pointer */

    /* An unfinished record is completed first, from the start of this chunk. */
    if (stream->count > 0) {
        size_t wanted = RECORD_BYTES - stream->count;
        if (wanted > size) wanted = size;
        memcpy(stream->pending + stream->count, next, wanted);
        stream->count += wanted;
        next += wanted;
        size -= wanted;
        if (stream->count < RECORD_BYTES) return 0;
        stream->count = 0;
        ++records;
        if (onRecord != NULL) onRecord(context, stream->pending);
    }
    /* Whole records are passed where they lie; the rest waits for the next chunk. */
    for (; size >= RECORD_BYTES; next += RECORD_BYTES, size -= RECORD_BYTES) {
        ++records;
        if (onRecord != NULL) onRecord(context, next);
    }
    if (size > 0) memcpy(stream->pending, next, size);
    stream->count = size;
    return records;
}

size_t VSN_RECV_CALL VsnRecvStreamPending(const VsnRecvStream* stream) {
    return stream == NULL || stream->count >= RECORD_BYTES ? 0 : stream->count;
}
