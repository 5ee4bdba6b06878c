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

#include "vexa_sensor_native_version.h"

/* VSN_CALL: the calling convention of every function and callback type below: __cdecl on
 * Windows, whatever the host compiler's default (/Gd, /Gz, /Gr, /Gv); nothing elsewhere. A host
 * declares its callbacks with it too: static void VSN_CALL OnLog(const char* line). */
#if defined(_WIN32)
#define VSN_CALL __cdecl
#else
#define VSN_CALL
#endif

/* VSN_API: the functions' linkage. A host imports them from the DLL. The library's own build
 * (VSN_BUILDING_LIBRARY) exports them: on Windows by its module definition file, which fixes
 * their names and ordinals, elsewhere by their visibility. */
#if defined(_WIN32)
#if defined(VSN_BUILDING_LIBRARY)
#define VSN_API
#else
#define VSN_API __declspec(dllimport)
#endif
#elif defined(VSN_BUILDING_LIBRARY)
#define VSN_API __attribute__((visibility("default")))
#else
#define VSN_API
#endif

/* C++11 or later, also where MSVC leaves __cplusplus at 199711L (no /Zc:__cplusplus); for
 * this header only, undefined at its end. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define VSN_CPLUSPLUS_11
#endif

/* VSN_NOEXCEPT: no function throws; C++11 and later say so with noexcept. */
#if defined(VSN_CPLUSPLUS_11)
#define VSN_NOEXCEPT noexcept
#else
#define VSN_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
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

/* The layout, checked by the host's compiler. Before C11 and C++11 a check is an array type of
 * size -1 when it fails, named after its line (one name per line, as C89 allows no typedef to
 * be repeated). */
#if defined(VSN_CPLUSPLUS_11)
#define VSN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VSN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define VSN_STATIC_ASSERT_NAME2(line) vsn_static_assert_line_##line
#define VSN_STATIC_ASSERT_NAME(line) VSN_STATIC_ASSERT_NAME2(line)
#define VSN_STATIC_ASSERT(cond, msg) typedef char VSN_STATIC_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif
VSN_STATIC_ASSERT(offsetof(SensorMsg, handle) == 0, "SensorMsg.handle at 0");
VSN_STATIC_ASSERT(offsetof(SensorMsg, type) == 4, "SensorMsg.type at 4");
VSN_STATIC_ASSERT(offsetof(SensorMsg, values) == 8, "SensorMsg.values[0] at 8");
VSN_STATIC_ASSERT(offsetof(SensorMsg, values) + 2 * sizeof(int64_t) == 24, "SensorMsg.values[2] at 24");
VSN_STATIC_ASSERT(offsetof(SensorMsg, reserved) == 32, "SensorMsg.reserved at 32");
VSN_STATIC_ASSERT(sizeof(SensorMsg) == 40, "SensorMsg occupies 40 bytes, 36 defined");
#undef VSN_STATIC_ASSERT
#undef VSN_STATIC_ASSERT_NAME
#undef VSN_STATIC_ASSERT_NAME2

/* Host functions. None takes a user-data argument; the library ignores what they return. */
typedef void(VSN_CALL* LogCallback)(const char* line);
typedef void(VSN_CALL* AccelerometerSampleFn)(float x, float y, float z);
typedef void(VSN_CALL* SensorMsgSendFn)(const SensorMsg* msg);
typedef void(VSN_CALL* SensorEnableFn)(int32_t handle, int32_t enable);
typedef void(VSN_CALL* SensorPeriodFn)(int32_t handle, uint32_t period);

/* Log: every line goes, whole and unterminated, to the installed callback; null drops lines. */
VSN_API void VSN_CALL LoggerSetCallback(LogCallback callback) VSN_NOEXCEPT;

/* Receiver messages. */
VSN_API void VSN_CALL SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) VSN_NOEXCEPT;
VSN_API void VSN_CALL SensorMsgHandleMessage(const SensorMsg* msg) VSN_NOEXCEPT;
VSN_API void VSN_CALL SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
VSN_API void VSN_CALL SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
VSN_API void VSN_CALL SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) VSN_NOEXCEPT;

/* Host sensors. HostInit and HostSetupAccelerometer return 1 when done, 0 when not. */
VSN_API int32_t VSN_CALL HostInit(void) VSN_NOEXCEPT;
VSN_API void VSN_CALL HostSetOrientation(uint32_t orientation) VSN_NOEXCEPT;
VSN_API int32_t VSN_CALL HostSetupAccelerometer(AccelerometerSampleFn sampleFn) VSN_NOEXCEPT;
VSN_API void VSN_CALL HostEnableSensor(int32_t handle, int32_t enable) VSN_NOEXCEPT;
VSN_API void VSN_CALL HostSetSensorPeriod(int32_t handle, uint32_t period) VSN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef VSN_CPLUSPLUS_11

#endif /* VEXA_SENSOR_NATIVE_H */
