/**
 * @file vexa_sensor_native.h
 * @brief Vexa-Sensor-Native: the PC's accelerometer for a host application.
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
 * library hands to a host function is valid only for the duration of that call. Any export
 * may be called from inside any host function. No export throws.
 *
 * A host reacts to failures only through the lines it receives (@ref log_lines).
 *
 * @since 1.0.0
 */
#ifndef VEXA_SENSOR_NATIVE_H
#define VEXA_SENSOR_NATIVE_H

#include <stddef.h>
#include <stdint.h>

#include "vexa_sensor_native_version.h"

/**
 * @def VSN_CALL
 * @brief The calling convention of every function and callback type below: __cdecl on
 * Windows, whatever the host compiler's default (/Gd, /Gz, /Gr, /Gv); nothing elsewhere.
 *
 * A host declares its callbacks with it too: static void VSN_CALL OnLog(const char* line).
 * @since 1.1.0
 */
#if defined(_WIN32)
#define VSN_CALL __cdecl
#else
#define VSN_CALL
#endif

/**
 * @def VSN_API
 * @brief The functions' linkage: a host imports them from the DLL.
 *
 * The library's own build (VSN_BUILDING_LIBRARY) exports them: on Windows by its module
 * definition file, which fixes their names and ordinals, elsewhere by their visibility.
 * @since 1.0.0
 */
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

/** @cond internal */
/* C++11 or later, also where MSVC leaves __cplusplus at 199711L (no /Zc:__cplusplus); for
 * this header only, undefined at its end. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define VSN_CPLUSPLUS_11
#endif
/** @endcond */

/**
 * @def VSN_NOEXCEPT
 * @brief No function throws; C++11 and later say so with noexcept, C and C++98 with nothing.
 * @since 1.0.0
 */
#if defined(VSN_CPLUSPLUS_11)
#define VSN_NOEXCEPT noexcept
#else
#define VSN_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief Type codes of SensorMsg.type (@ref record).
 * @since 1.0.0
 */
typedef enum SensorMsgType {
    AccelerometerEvent = 1, /**< library to receiver: a sample, x, y, z in values[0..2] */
    Reattach = 2,           /**< library to receiver: the sensor `handle` is back; values 0 */
    EnableSensor = 129,     /**< receiver to library: switch the sensor `handle` on */
    DisableSensor = 130,    /**< receiver to library: switch the sensor `handle` off */
    SetSensorPeriod = 131,  /**< receiver to library: period (ms) in the low 32 bits of values[0] */
    StopReceiver = 200      /**< library to receiver: stop receiving; handle and values 0 */
} SensorMsgType;

/**
 * @brief The record exchanged with the receiver, little-endian, no header (@ref record).
 *
 * The library defines 36 bytes (offsets 0 to 35) and sets all of them in every record it
 * builds. With the 8-byte alignment of the 64-bit fields the struct occupies 40 bytes;
 * bytes 36 to 39 carry no field (the library zeroes them, so no stale memory travels with
 * a record). Whether the transport carries 36 or 40 bytes is for the host and the receiver
 * to agree.
 *
 * AccelerometerEvent values are the acceleration in millionths of g, sign inverted.
 * @since 1.0.0
 */
typedef struct SensorMsg {
    int32_t handle;    /**< offset  0: sensor handle (1 is the accelerometer) */
    int32_t type;      /**< offset  4: a SensorMsgType code */
    int64_t values[3]; /**< offsets 8, 16, 24: AccelerometerEvent: -x, -y, -z in millionths of g
                            (INT64_MIN: NaN, infinite or too large); SetSensorPeriod: the period */
    int32_t reserved;  /**< offset 32: 0 in every record the library builds; never read */
} SensorMsg;

/**
 * @brief The bytes of a SensorMsg that the record defines, offsets 0 to 35.
 * @since 1.1.0
 */
#define VSN_SENSOR_MSG_DEFINED_BYTES 36

/** @cond internal */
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
/** @endcond */

/* Host functions. None takes a user-data argument; the library ignores what they return. */

/**
 * @brief The host's log: receives each diagnostic line (@ref log_lines).
 *
 * Runs on the thread that writes the line: a host thread inside an export, or a platform
 * thread inside a notification (a failed value read, a state change, a sensor leaving); it
 * must accept concurrent calls.
 * @param line one zero-terminated narrow line, at most 1023 characters, without a line break
 *             or a full stop at its end; valid only during the call.
 * @since 1.0.0
 */
typedef void(VSN_CALL* LogCallback)(const char* line);
/**
 * @brief The host's sample function: one accelerometer sample.
 *
 * Runs on a thread of the platform's sensor service, from an enable to the disable, possibly
 * on several threads at once and concurrently with host calls.
 * @param x acceleration along the device's x axis, in g, after the orientation (@ref orientation)
 * @param y acceleration along the device's y axis, in g, after the orientation
 * @param z acceleration along the device's z axis, in g; a device lying face up reports about -1
 * @since 1.0.0
 */
typedef void(VSN_CALL* AccelerometerSampleFn)(float x, float y, float z);
/**
 * @brief The host's transport: carries one record to the receiver.
 *
 * Runs on the thread that called the SensorMsgSend... export.
 * @param msg the record, read-only, valid only during the call; 36 bytes defined
 * @since 1.0.0
 */
typedef void(VSN_CALL* SensorMsgSendFn)(const SensorMsg* msg);
/**
 * @brief A receiver's enable or disable request, as SensorMsgHandleMessage dispatches it.
 *
 * Runs on the thread that called SensorMsgHandleMessage. HostEnableSensor has this shape.
 * @param handle the record's sensor handle, as received
 * @param enable 1 for EnableSensor, 0 for DisableSensor
 * @since 1.0.0
 */
typedef void(VSN_CALL* SensorEnableFn)(int32_t handle, int32_t enable);
/**
 * @brief A receiver's period request, as SensorMsgHandleMessage dispatches it.
 *
 * Runs on the thread that called SensorMsgHandleMessage. HostSetSensorPeriod has this shape.
 * @param handle the record's sensor handle, as received
 * @param period the report period in milliseconds (bytes 8 to 11 of the record), unchecked
 * @since 1.0.0
 */
typedef void(VSN_CALL* SensorPeriodFn)(int32_t handle, uint32_t period);

/**
 * @brief Installs the log callback: every line goes, whole and unterminated, to it.
 *
 * Replaces the callback before; null drops lines. Returns once the lines still being
 * delivered to the replaced callback on other threads have returned (not waiting for a thread
 * that is itself inside LoggerSetCallback or HostEnableSensor). Any thread, any number of times.
 * @param callback the host's log, or null
 * @note Writes no line.
 * @since 1.0.0
 */
VSN_API void VSN_CALL LoggerSetCallback(LogCallback callback) VSN_NOEXCEPT;

/**
 * @brief Installs the callbacks that SensorMsgHandleMessage dispatches the receiver's requests to.
 *
 * Replaces both callbacks before; any thread, any number of times. A null callback leaves its
 * requests logged and dropped ("SensorMsgHandleMessage No callback for msg type %d").
 * @param enableFn gets EnableSensor and DisableSensor, e.g. HostEnableSensor
 * @param periodFn gets SetSensorPeriod, e.g. HostSetSensorPeriod
 * @note Writes no line.
 * @since 1.0.0
 */
VSN_API void VSN_CALL SensorMsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) VSN_NOEXCEPT;
/**
 * @brief Dispatches a receiver's record to the callback SensorMsgInit installed.
 *
 * EnableSensor calls enableFn(handle, 1), DisableSensor enableFn(handle, 0), SetSensorPeriod
 * periodFn(handle, period), on the calling thread; only bytes 0 to 11 are read. Any thread.
 * Lines: another type gives "SensorMsgHandleMessage Invalid msg type %d", a null @p msg
 * "SensorMsgHandleMessage No message", no callback installed
 * "SensorMsgHandleMessage No callback for msg type %d".
 * @param msg the record received, read only during the call
 * @since 1.0.0
 */
VSN_API void VSN_CALL SensorMsgHandleMessage(const SensorMsg* msg) VSN_NOEXCEPT;
/**
 * @brief Sends one sample as an AccelerometerEvent record (@ref record).
 *
 * Calls @p sendFn once, on the calling thread, with handle 1 and each value the float times
 * 1000000 in single precision, truncated, negated. Any thread, also the sample function's;
 * allocates nothing. Line: a null @p sendFn gives
 * "SensorMsgSendAccelerometerEvent No send function" and nothing is sent.
 * @param x acceleration in g, any float (NaN, infinities and 9.2e12 g or more give INT64_MIN)
 * @param y acceleration in g, as x
 * @param z acceleration in g, as x
 * @param sendFn the host's transport
 * @since 1.0.0
 */
VSN_API void VSN_CALL SensorMsgSendAccelerometerEvent(float x, float y, float z, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
/**
 * @brief Sends a Reattach record for @p handle, values 0, through @p sendFn, on the calling thread.
 *
 * Line: a null @p sendFn gives "SensorMsgSendReattach No send function". Any thread.
 * @param handle the sensor that is back, any value
 * @param sendFn the host's transport
 * @since 1.0.0
 */
VSN_API void VSN_CALL SensorMsgSendReattach(int32_t handle, SensorMsgSendFn sendFn) VSN_NOEXCEPT;
/**
 * @brief Sends a StopReceiver record (handle and values 0) through @p sendFn, on the calling thread.
 *
 * Line: a null @p sendFn gives "SensorMsgSendStopReceiver No send function". Any thread.
 * @param sendFn the host's transport
 * @since 1.0.0
 */
VSN_API void VSN_CALL SensorMsgSendStopReceiver(SensorMsgSendFn sendFn) VSN_NOEXCEPT;

/* Host sensors. HostInit and HostSetupAccelerometer return 1 when done, 0 when not. */

/**
 * @brief Joins the calling thread to the multithreaded COM apartment and creates the sensor manager.
 *
 * Host thread. Lines: "HostInit()"; on failure "Cannot create instance of SensorManager: %s"
 * (and the apartment joined is left again). A later call creates a new manager and releases
 * the one it replaces; a setup in progress keeps the one it began with.
 * @return 1 when the sensor manager was created, 0 when not
 * @since 1.0.0
 */
VSN_API int32_t VSN_CALL HostInit(void) VSN_NOEXCEPT;
/**
 * @brief Sets the display orientation applied to every later sample (@ref orientation).
 *
 * 1 and 2 negate x and y, 0 and 3 leave them; z never changes, x and y are never swapped.
 * Any thread, any time (before HostInit too); applies from the next sample read.
 * @param orientation 0 to 3; any other value is stored as 0
 * @note Writes no line.
 * @since 1.0.0
 */
VSN_API void VSN_CALL HostSetOrientation(uint32_t orientation) VSN_NOEXCEPT;
/**
 * @brief Finds and configures the first usable accelerometer and registers it as handle 1.
 *
 * Host thread, after HostInit; may show the user a modal permission request. One success per
 * load: a later call returns 0 with "Accelerometer sensor is already setup" and samples keep
 * going to the first function; after a failure a later call tries again. Lines: the
 * discovery's ("HostSetupSensor(%d, %p)", "Found %d sensors", ...), "No suitable sensor found",
 * "Accelerometer sensor setup is in progress" (another setup runs),
 * "HostSetupAccelerometer No sample function" (null @p sampleFn). Samples flow only after
 * HostEnableSensor(1, 1).
 * @param sampleFn the host's sample function, not null
 * @return 1 when this call set the accelerometer up, 0 when not
 * @since 1.0.0
 */
VSN_API int32_t VSN_CALL HostSetupAccelerometer(AccelerometerSampleFn sampleFn) VSN_NOEXCEPT;
/**
 * @brief Attaches (enable non-zero) or detaches (0) the sensor's event sink.
 *
 * Any thread, also from inside a host function. A disable returns once the sample function
 * calls in progress on other threads have returned (not waiting for a thread that is itself
 * inside HostEnableSensor or LoggerSetCallback); no new call begins until the next enable.
 * Calls may repeat and overlap: once all have returned, the sensor is as the last one asked.
 * Returns nothing: the lines tell the outcome: "HostEnableSensor(%d, %d)", then
 * "Enable/disable for nonexistent sensor %d", or "Enabling sensor %d, handler %p" /
 * "Disabling sensor %d", and on failure "Cannot %s sensor: %s" ("enable" or "disable").
 * @param handle the sensor, 1 for the accelerometer
 * @param enable non-zero to enable, 0 to disable
 * @since 1.0.0
 */
VSN_API void VSN_CALL HostEnableSensor(int32_t handle, int32_t enable) VSN_NOEXCEPT;
/**
 * @brief Sets the sensor's report interval, never below the sensor's minimum.
 *
 * Any thread; each call sets the interval anew. Lines: "HostSetSensorPeriod(%d, %d)" (a
 * period above 2147483647 prints negative), then "Setting period for nonexistent sensor %d",
 * or on failure "Cannot create PortableDeviceValues: %s",
 * "Cannot set current report interval: %s" or "Cannot set sensor properties: %s". Success
 * writes no further line.
 * @param handle the sensor, 1 for the accelerometer
 * @param period the report interval in milliseconds; 0, or any value at or below the sensor's
 *               minimum ("Minimum sample period is %d" at setup), applies the minimum
 * @since 1.0.0
 */
VSN_API void VSN_CALL HostSetSensorPeriod(int32_t handle, uint32_t period) VSN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef VSN_CPLUSPLUS_11

#endif /* VEXA_SENSOR_NATIVE_H */
