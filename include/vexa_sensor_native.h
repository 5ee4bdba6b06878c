/*
 * Vexa-Sensor-Native: the PC's accelerometer for a host application.
 *
 * The host wires three parts together:
 *   - Host...      finds the accelerometer, switches it on and off, sets its report
 *                  interval, and calls the host's AccelerometerSampleFn with every sample;
 *   - SensorMsg... turns samples into SensorMsg records for the host's send function and
 *                  dispatches the receiver's records to the host's enable and period callbacks;
 *   - Logger...    routes every diagnostic line to the host's LogCallback.
 *
 * Threads: setup and control calls run on the host's threads. AccelerometerSampleFn, and
 * LogCallback for lines written on the sample path, run on the platform sensor service's
 * threads, possibly concurrently with each other and with host calls. Every pointer the
 * library hands to a host function is valid only for the duration of that call.
 */
#ifndef VEXA_SENSOR_NATIVE_H
#define VEXA_SENSOR_NATIVE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VSN_API
#elif defined(VSN_BUILDING_LIBRARY)
#define VSN_API __attribute__((visibility("default")))
#else
#define VSN_API
#endif

#ifdef __cplusplus
#define VSN_NOEXCEPT noexcept
extern "C" {
#else
#define VSN_NOEXCEPT
#endif

/* Type codes of SensorMsg.type. */
typedef enum SensorMsgType {
    AccelerometerEvent = 1, /* library to receiver: a sample */
    Reattach = 2,           /* library to receiver */
    EnableSensor = 129,     /* receiver to library */
    DisableSensor = 130,    /* receiver to library */
    SetSensorPeriod = 131,  /* receiver to library: period (ms) in the low 32 bits of values[0] */
    StopReceiver = 200      /* library to receiver */
} SensorMsgType;

/*
 * The record exchanged with the receiver, little-endian, no header.
 *
 * The library defines 36 bytes (offsets 0 to 35) and sets all of them in every record it
 * builds. With the 8-byte alignment of the 64-bit fields the struct occupies 40 bytes;
 * bytes 36 to 39 carry no field (the library zeroes them, so no stale memory travels with
 * a record). Whether the transport carries 36 or 40 bytes is for the host and the receiver
 * to agree.
 *
 * AccelerometerEvent values are the acceleration in millionths of g, sign inverted.
 */
typedef struct SensorMsg {
    int32_t handle;    /* offset  0: sensor handle (1 is the accelerometer) */
    int32_t type;      /* offset  4: a SensorMsgType code */
    int64_t values[3]; /* offsets 8, 16, 24 */
    int32_t reserved;  /* offset 32: 0 in every record the library builds; never read */
} SensorMsg;

#define VSN_SENSOR_MSG_DEFINED_BYTES 36

#ifdef __cplusplus
#define VSN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VSN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
VSN_STATIC_ASSERT(offsetof(SensorMsg, handle) == 0, "SensorMsg.handle at 0");
VSN_STATIC_ASSERT(offsetof(SensorMsg, type) == 4, "SensorMsg.type at 4");
VSN_STATIC_ASSERT(offsetof(SensorMsg, values) == 8, "SensorMsg.values[0] at 8");
VSN_STATIC_ASSERT(offsetof(SensorMsg, values) + 2 * sizeof(int64_t) == 24, "SensorMsg.values[2] at 24");
VSN_STATIC_ASSERT(offsetof(SensorMsg, reserved) == 32, "SensorMsg.reserved at 32");
VSN_STATIC_ASSERT(sizeof(SensorMsg) == 40, "SensorMsg occupies 40 bytes, 36 defined");
#undef VSN_STATIC_ASSERT

/* Host functions. None takes a user-data argument; the library ignores what they return. */
typedef void (*LogCallback)(const char* line);
typedef void (*AccelerometerSampleFn)(float x, float y, float z);
typedef void (*SensorMsgSendFn)(const SensorMsg* msg);
typedef void (*SensorEnableFn)(int32_t handle, int32_t enable);
typedef void (*SensorPeriodFn)(int32_t handle, uint32_t period);

/* Log: every line goes, whole and unterminated, to the installed callback; null drops lines. */
VSN_API void LoggerSetCallback(LogCallback callback) VSN_NOEXCEPT;

/* Receiver messages. */
VSN_API void SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) VSN_NOEXCEPT;
VSN_API void SensorMsgHandleMessage(const SensorMsg* msg) VSN_NOEXCEPT;
VSN_API void SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
VSN_API void SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
VSN_API void SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) VSN_NOEXCEPT;

/* Host sensors. HostInit and HostSetupAccelerometer return 1 when done, 0 when not. */
VSN_API int32_t HostInit(void) VSN_NOEXCEPT;
VSN_API void HostSetOrientation(uint32_t orientation) VSN_NOEXCEPT;
VSN_API int32_t HostSetupAccelerometer(AccelerometerSampleFn sampleFn) VSN_NOEXCEPT;
VSN_API void HostEnableSensor(int32_t handle, int32_t enable) VSN_NOEXCEPT;
VSN_API void HostSetSensorPeriod(int32_t handle, uint32_t period) VSN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SENSOR_NATIVE_H */
