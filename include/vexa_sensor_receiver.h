/*
 * Vexa-Sensor-Receiver: the receiver's side of the SensorMsg record, in portable C99.
 *
 * A receiver (a phone, a TV, a browser, another PC) gets the 36-byte records a host of
 * Vexa-Sensor-Native sends over its transport, and sends back the host's three requests. This
 * library decodes the records and builds the requests; it needs nothing beyond the C library and
 * knows no transport.
 *
 * The record, 36 bytes, every field little-endian, read at any alignment:
 *
 *   offset  size  field
 *        0     4  handle    signed: the sensor concerned (1 is the accelerometer)
 *        4     4  type      a VsnRecvType code
 *        8     8  values 0  AccelerometerEvent: x; SetSensorPeriod: the period (ms) in bytes 8 to 11
 *       16     8  values 1  AccelerometerEvent: y
 *       24     8  values 2  AccelerometerEvent: z
 *       32     4  reserved  0 in every record the library builds
 *
 * An AccelerometerEvent value is the host's acceleration in millionths of g with its sign
 * inverted: the host's float times 1000000 in single precision, truncated toward zero, negated.
 * INT64_MIN stands for NaN, an infinity, or a value of 9.2e12 g or more. Decoding gives back
 * x = -value / 1000000 in double precision (NaN for INT64_MIN), less than 0.000001 g plus
 * |x| * 2^-23 from the float the host passed.
 *
 * Threads: every function works on its arguments only; a VsnRecvStream belongs to one thread at
 * a time.
 */
#ifndef VEXA_SENSOR_RECEIVER_H
#define VEXA_SENSOR_RECEIVER_H

#include <stddef.h>
#include <stdint.h>

/* VSN_RECV_CALL: the calling convention of every function and callback type below: __cdecl on
 * Windows, whatever the compiler's default; nothing elsewhere. */
#if defined(_WIN32)
#define VSN_RECV_CALL __cdecl
#else
#define VSN_RECV_CALL
#endif

/* VSN_RECV_API: the functions' linkage. On Windows a receiver imports them from
 * Vexa-Sensor-Receiver.dll, unless it compiles the library's source into itself or links it
 * statically and defines VSN_RECV_STATIC. The library's own build defines
 * VSN_RECV_BUILDING_LIBRARY. */
#if defined(_WIN32) && !defined(VSN_RECV_STATIC) && !defined(VSN_RECV_BUILDING_LIBRARY)
#define VSN_RECV_API __declspec(dllimport)
#elif defined(VSN_RECV_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define VSN_RECV_API __attribute__((visibility("default")))
#else
#define VSN_RECV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The size of a record on the transport. */
#define VSN_RECV_RECORD_BYTES 36

/* The record's type codes. */
typedef enum VsnRecvType {
    VSN_RECV_ACCELEROMETER_EVENT = 1, /* host to receiver: a sample */
    VSN_RECV_REATTACH = 2,            /* host to receiver: the sensor `handle` is back */
    VSN_RECV_ENABLE_SENSOR = 129,     /* receiver to host */
    VSN_RECV_DISABLE_SENSOR = 130,    /* receiver to host */
    VSN_RECV_SET_SENSOR_PERIOD = 131, /* receiver to host */
    VSN_RECV_STOP_RECEIVER = 200      /* host to receiver: stop receiving */
} VsnRecvType;

typedef enum VsnRecvStatus {
    VSN_RECV_OK = 0,
    VSN_RECV_TOO_SHORT = 1,      /* fewer than 36 bytes */
    VSN_RECV_UNKNOWN_TYPE = 2,   /* a type code the record does not define */
    VSN_RECV_WRONG_DIRECTION = 3 /* 129, 130 or 131: a request, which goes the other way */
} VsnRecvStatus;

typedef struct VsnRecvEvent {
    int32_t type; /* 1 AccelerometerEvent, 2 Reattach, 200 StopReceiver */
    int32_t handle;
    double x, y, z;    /* g, as the host passed them; NaN where the record holds INT64_MIN */
    int64_t raw[3];    /* the three values as stored */
    uint32_t reserved; /* bytes 32 to 35 as received */
} VsnRecvEvent;

/*
 * Decodes the record in the first 36 of `size` bytes (more are ignored: a transport may carry
 * 40). The event is filled whatever the status, from the bytes as they are: for
 * VSN_RECV_UNKNOWN_TYPE and VSN_RECV_WRONG_DIRECTION too, so that a receiver can report what it
 * got; x, y and z are the values decoded as accelerations, meaningful for AccelerometerEvent
 * (0 in the other records a host sends). VSN_RECV_TOO_SHORT (also for a null `bytes`) leaves
 * every field 0. A null `event` gets nothing; the status is returned all the same.
 */
VSN_RECV_API VsnRecvStatus VSN_RECV_CALL VsnRecvDecode(const void* bytes, size_t size, VsnRecvEvent* event);

/* A short English text of the status ("ok", "too short", ...), never null. */
VSN_RECV_API const char* VSN_RECV_CALL VsnRecvStatusText(VsnRecvStatus status);

/* The receiver's requests, all 36 bytes set (0 where a field is not used). A null `record`
 * gets nothing. */
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeEnable(int32_t handle, unsigned char record[36]);
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeDisable(int32_t handle, unsigned char record[36]);
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeSetPeriod(int32_t handle, uint32_t periodMs, unsigned char record[36]);

/* Cuts the bytes of a byte-stream transport (TCP, a pipe, a serial line) into records. */
typedef struct VsnRecvStream {
    unsigned char pending[36];
    size_t count;
} VsnRecvStream;

typedef void(VSN_RECV_CALL* VsnRecvRecordFn)(void* context, const unsigned char record[36]);

VSN_RECV_API void VSN_RECV_CALL VsnRecvStreamInit(VsnRecvStream* stream);

/* Feeds bytes of a byte-stream transport in chunks of any size; calls onRecord once per whole
 * record, in order; returns the number of records. The record passed to onRecord is valid only
 * during the call, and onRecord must not feed the same stream. A null `stream`, or null `bytes`
 * with a nonzero `size`, takes nothing and returns 0; a null onRecord counts the records and
 * drops them. */
VSN_RECV_API size_t VSN_RECV_CALL VsnRecvStreamFeed(VsnRecvStream* stream, const void* bytes, size_t size,
                                                    VsnRecvRecordFn onRecord, void* context);

/* The bytes of an unfinished record, 0 to 35. */
VSN_RECV_API size_t VSN_RECV_CALL VsnRecvStreamPending(const VsnRecvStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SENSOR_RECEIVER_H */
