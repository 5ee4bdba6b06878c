/**
 * @file vexa_sensor_receiver.h
 * @brief Vexa-Sensor-Receiver: the receiver's side of the SensorMsg record, in portable C99.
 *
 * A receiver (a phone, a TV, a browser, another PC) gets the 36-byte records a host of
 * Vexa-Sensor-Native sends over its transport, and sends back the host's three requests. This
 * library decodes the records and builds the requests; it needs nothing beyond the C library and
 * knows no transport.
 *
 * The record, 36 bytes, every field little-endian, read at any alignment (@ref record):
 * @verbatim
 *   offset  size  field
 *        0     4  handle    signed: the sensor concerned (1 is the accelerometer)
 *        4     4  type      a VsnRecvType code
 *        8     8  values 0  AccelerometerEvent: x; SetSensorPeriod: the period (ms) in bytes 8 to 11
 *       16     8  values 1  AccelerometerEvent: y
 *       24     8  values 2  AccelerometerEvent: z
 *       32     4  reserved  0 in every record the library builds
   @endverbatim
 * An AccelerometerEvent value is the host's acceleration in millionths of g with its sign
 * inverted: the host's float times 1000000 in single precision, truncated toward zero, negated.
 * INT64_MIN stands for NaN, an infinity, or a value of 9.2e12 g or more. Decoding gives back
 * x = -value / 1000000 in double precision (NaN for INT64_MIN), less than 0.000001 g plus
 * |x| * 2^-23 from the float the host passed.
 *
 * Threads: every function works on its arguments only; a VsnRecvStream belongs to one thread at
 * a time.
 *
 * @since 1.1.0
 */
#ifndef VEXA_SENSOR_RECEIVER_H
#define VEXA_SENSOR_RECEIVER_H

#include <stddef.h>
#include <stdint.h>

/**
 * @def VSN_RECV_CALL
 * @brief The calling convention of every function and callback type below: __cdecl on
 * Windows, whatever the compiler's default; nothing elsewhere.
 * @since 1.1.0
 */
#if defined(_WIN32)
#define VSN_RECV_CALL __cdecl
#else
#define VSN_RECV_CALL
#endif

/**
 * @def VSN_RECV_API
 * @brief The functions' linkage.
 *
 * On Windows a receiver imports them from Vexa-Sensor-Receiver.dll, unless it compiles the
 * library's source into itself or links it statically and defines VSN_RECV_STATIC. The
 * library's own build defines VSN_RECV_BUILDING_LIBRARY.
 * @since 1.1.0
 */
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

/**
 * @brief The size of a record on the transport.
 * @since 1.1.0
 */
#define VSN_RECV_RECORD_BYTES 36

/**
 * @brief The record's type codes, those of SensorMsgType.
 * @since 1.1.0
 */
typedef enum VsnRecvType {
    VSN_RECV_ACCELEROMETER_EVENT = 1, /**< host to receiver: a sample */
    VSN_RECV_REATTACH = 2,            /**< host to receiver: the sensor `handle` is back */
    VSN_RECV_ENABLE_SENSOR = 129,     /**< receiver to host: switch the sensor on */
    VSN_RECV_DISABLE_SENSOR = 130,    /**< receiver to host: switch the sensor off */
    VSN_RECV_SET_SENSOR_PERIOD = 131, /**< receiver to host: the report period (ms) */
    VSN_RECV_STOP_RECEIVER = 200      /**< host to receiver: stop receiving */
} VsnRecvType;

/**
 * @brief What VsnRecvDecode made of a record.
 * @since 1.1.0
 */
typedef enum VsnRecvStatus {
    VSN_RECV_OK = 0,             /**< a record a host sends */
    VSN_RECV_TOO_SHORT = 1,      /**< fewer than 36 bytes */
    VSN_RECV_UNKNOWN_TYPE = 2,   /**< a type code the record does not define */
    VSN_RECV_WRONG_DIRECTION = 3 /**< 129, 130 or 131: a request, which goes the other way */
} VsnRecvStatus;

/**
 * @brief A decoded record.
 * @since 1.1.0
 */
typedef struct VsnRecvEvent {
    int32_t type;      /**< 1 AccelerometerEvent, 2 Reattach, 200 StopReceiver */
    int32_t handle;    /**< the sensor concerned (1 is the accelerometer) */
    double x, y, z;    /**< g, as the host passed them; NaN where the record holds INT64_MIN */
    int64_t raw[3];    /**< the three values as stored */
    uint32_t reserved; /**< bytes 32 to 35 as received */
} VsnRecvEvent;
/** @var VsnRecvEvent::x
 *  @brief g, as the host passed them; NaN where the record holds INT64_MIN. */
/** @var VsnRecvEvent::y
 *  @brief g, as the host passed them; NaN where the record holds INT64_MIN. */

/**
 * @brief Decodes the record in the first 36 of `size` bytes (more are ignored: a transport may carry
 * 40). The event is filled whatever the status, from the bytes as they are: for
 * VSN_RECV_UNKNOWN_TYPE and VSN_RECV_WRONG_DIRECTION too, so that a receiver can report what it
 * got; x, y and z are the values decoded as accelerations, meaningful for AccelerometerEvent
 * (0 in the other records a host sends). VSN_RECV_TOO_SHORT (also for a null `bytes`) leaves
 * every field 0. A null `event` gets nothing; the status is returned all the same.
 * @param bytes the received bytes, at any alignment
 * @param size their number; 36 and more decode
 * @param event filled with the record's fields, or null
 * @return the status
 * @since 1.1.0
 */
VSN_RECV_API VsnRecvStatus VSN_RECV_CALL VsnRecvDecode(const void* bytes, size_t size, VsnRecvEvent* event);

/**
 * @brief A short English text of the status ("ok", "too short", ...).
 * @param status any value
 * @return the text, never null
 * @since 1.1.0
 */
VSN_RECV_API const char* VSN_RECV_CALL VsnRecvStatusText(VsnRecvStatus status);

/* The receiver's requests, all 36 bytes set (0 where a field is not used). A null `record`
 * gets nothing. */
/**
 * @brief Builds an EnableSensor request.
 * @param handle the sensor to switch on, 1 for the accelerometer
 * @param record the 36 bytes to fill, or null
 * @since 1.1.0
 */
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeEnable(int32_t handle, unsigned char record[36]);
/**
 * @brief Builds a DisableSensor request.
 * @param handle the sensor to switch off, 1 for the accelerometer
 * @param record the 36 bytes to fill, or null
 * @since 1.1.0
 */
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeDisable(int32_t handle, unsigned char record[36]);
/**
 * @brief Builds a SetSensorPeriod request.
 * @param handle the sensor, 1 for the accelerometer
 * @param periodMs the report period in milliseconds; the host applies at least the sensor's
 *                 minimum (0 asks for the minimum)
 * @param record the 36 bytes to fill, or null
 * @since 1.1.0
 */
VSN_RECV_API void VSN_RECV_CALL VsnRecvEncodeSetPeriod(int32_t handle, uint32_t periodMs, unsigned char record[36]);

/**
 * @brief Cuts the bytes of a byte-stream transport (TCP, a pipe, a serial line) into records.
 * @since 1.1.0
 */
typedef struct VsnRecvStream {
    unsigned char pending[36]; /**< the bytes of an unfinished record */
    size_t count;              /**< how many of them, 0 to 35 */
} VsnRecvStream;

/**
 * @brief Receives each whole record that VsnRecvStreamFeed cut, on the thread that fed it.
 * @param context the context given to VsnRecvStreamFeed
 * @param record the record's 36 bytes, valid only during the call
 * @since 1.1.0
 */
typedef void(VSN_RECV_CALL* VsnRecvRecordFn)(void* context, const unsigned char record[36]);

/**
 * @brief Starts a stream with no bytes pending.
 * @param stream the stream, or null (nothing)
 * @since 1.1.0
 */
VSN_RECV_API void VSN_RECV_CALL VsnRecvStreamInit(VsnRecvStream* stream);

/**
 * @brief Feeds bytes of a byte-stream transport in chunks of any size; calls onRecord once per
 * whole record, in order.
 * The record passed to onRecord is valid only
 * during the call, and onRecord must not feed the same stream. A null `stream`, or null `bytes`
 * with a nonzero `size`, takes nothing and returns 0; a null onRecord counts the records and
 * drops them.
 * @param stream the stream
 * @param bytes the bytes received
 * @param size their number
 * @param onRecord called with each whole record, or null
 * @param context passed to onRecord
 * @return the number of whole records
 * @since 1.1.0
 */
VSN_RECV_API size_t VSN_RECV_CALL VsnRecvStreamFeed(VsnRecvStream* stream, const void* bytes, size_t size,
                                                    VsnRecvRecordFn onRecord, void* context);

/**
 * @brief The bytes of an unfinished record.
 * @param stream the stream, or null (0)
 * @return 0 to 35
 * @since 1.1.0
 */
VSN_RECV_API size_t VSN_RECV_CALL VsnRecvStreamPending(const VsnRecvStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SENSOR_RECEIVER_H */
