/**
 * @file vexa_sensor_simulator.h
 * @brief Vexa-Sensor-Simulator: a virtual accelerometer for testing a host of Vexa-Sensor-Native
 * on a machine without one (a CI runner, a VM, Wine).
 *
 * VsnSimInstall registers a simulated sensor service in the host's own process, so that the
 * sensor library's CoCreateInstance calls reach it in place of the platform's: install it
 * before HostInit. The host then describes accelerometers (VsnSimAddAccelerometer), drives them
 * (single reports, streams, state changes, leaving) and makes platform calls fail
 * (VsnSimFailCall), while the sensor library sees a sensor service like the platform's. The
 * remaining functions tell what the library did: whether a sink is attached, the interval it
 * asked for, the reports delivered, the permission requests, and the objects still alive.
 *
 * Every function may be called from any thread, at any time, also from inside the library's
 * callbacks; none throws. A bad argument (an unknown id, NULL where a pointer is needed, an
 * out-of-range state) returns 0 and changes nothing.
 *
 * Threads: the service has threads of its own, in the multithreaded apartment, as the platform's
 * has: one registers the class objects (so that they are reached from the library's threads,
 * which join that apartment in HostInit; the host's own threads are left as they are) and
 * delivers what the host asks to deliver now; each stream reports from one more. A function
 * called on one of these threads, from inside a sink, does its work on that thread rather than
 * wait for it.
 *
 * @since 1.1.0
 */
#ifndef VEXA_SENSOR_SIMULATOR_H
#define VEXA_SENSOR_SIMULATOR_H

#include <stdint.h>

/* VSN_CALL and VSN_NOEXCEPT, as for the sensor library's functions. */
#include "vexa_sensor_native.h"

/**
 * @def VSN_SIM_API
 * @brief The functions' linkage: a host imports them from the simulator's DLL.
 *
 * Its own build (VSN_BUILDING_SIMULATOR) exports them: on Windows by its module definition
 * file, elsewhere by their visibility.
 * @since 1.1.0
 */
#if defined(_WIN32)
#if defined(VSN_BUILDING_SIMULATOR)
#define VSN_SIM_API
#else
#define VSN_SIM_API __declspec(dllimport)
#endif
#elif defined(VSN_BUILDING_SIMULATOR)
#define VSN_SIM_API __attribute__((visibility("default")))
#else
#define VSN_SIM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief States: the numbers of the platform's SensorState. The library sets up a sensor that
 * is ready or initializing, asks the user's permission for one whose access is denied, and
 * passes over the others ("Sensor is not ready for use: %d").
 * @since 1.1.0
 */
enum {
    VSN_SIM_READY = 0,         /**< ready: reports flow */
    VSN_SIM_NOT_AVAILABLE = 1, /**< not available */
    VSN_SIM_NO_DATA = 2,       /**< available, no data yet */
    VSN_SIM_INITIALIZING = 3,  /**< initializing */
    VSN_SIM_ACCESS_DENIED = 4, /**< access denied until a permission request grants it */
    VSN_SIM_ERROR = 5          /**< in error */
};

/**
 * @brief What a permission request does for a sensor in VSN_SIM_ACCESS_DENIED.
 * @since 1.1.0
 */
enum { VSN_SIM_PERMISSION_GRANT = 0, VSN_SIM_PERMISSION_DENY = 1, VSN_SIM_PERMISSION_FAIL = 2 };
/** @var VSN_SIM_PERMISSION_GRANT
 *  @brief The user grants it: the sensor becomes VSN_SIM_READY. */
/** @var VSN_SIM_PERMISSION_DENY
 *  @brief The user denies it: it stays denied, the request answers
 *  HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED). */
/** @var VSN_SIM_PERMISSION_FAIL
 *  @brief The request itself fails (E_FAIL). */

/**
 * @brief An accelerometer as the simulated service offers it.
 *
 * The strings are copied; a string that is not UTF-8 makes the description bad. A read of a
 * string given as NULL fails with HRESULT_FROM_WIN32(ERROR_NOT_FOUND). A `size` that ends before
 * a field leaves that field at its default ("Simulated Accelerometer",
 * "Vexa-Sensor-Native simulator", "Tumbling 1 g, 3 axes", 16 ms, VSN_SIM_READY,
 * VSN_SIM_PERMISSION_GRANT); one that ends before `name` is bad.
 * @since 1.1.0
 */
typedef struct VsnSimAccelerometer {
    uint32_t size;          /**< sizeof(VsnSimAccelerometer), so the struct can grow */
    const char* name;       /**< UTF-8 friendly name; NULL: reading the name fails */
    const char* vendor;     /**< UTF-8 vendor; NULL: reading the property fails */
    const char* model;      /**< UTF-8 model; NULL: reading the property fails */
    uint32_t minIntervalMs; /**< the minimum report interval (ms) the sensor answers */
    int32_t state;          /**< VSN_SIM_* state at the start */
    int32_t permission;     /**< VSN_SIM_PERMISSION_*: what a permission request does */
} VsnSimAccelerometer;

/**
 * @brief Objects of the simulated service alive now, by kind (VsnSimGetCensus).
 * @since 1.1.0
 */
typedef struct VsnSimCensus {
    int32_t managers, collections, sensors, reports, valueSets, classObjects;
} VsnSimCensus;
/** @var VsnSimCensus::managers
 *  @brief Sensor managers. */
/** @var VsnSimCensus::collections
 *  @brief Sensor collections. */
/** @var VsnSimCensus::sensors
 *  @brief Sensors. */
/** @var VsnSimCensus::reports
 *  @brief Data reports. */
/** @var VsnSimCensus::valueSets
 *  @brief Value sets (PortableDeviceValues). */
/** @var VsnSimCensus::classObjects
 *  @brief Registered class objects. */

/**
 * @brief Registers the service's class objects in this process; install it before HostInit.
 *
 * Installing again while installed returns 1 and changes nothing.
 * @return 1, or 0 when registration failed
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimInstall(void) VSN_NOEXCEPT;
/**
 * @brief Stops every stream, detaches every sink, as the platform does when its service goes,
 * revokes the class objects and forgets the sensors and the failures asked for.
 *
 * The next sensor added is 1 again. Objects the library still holds stay alive
 * (VsnSimGetCensus).
 * @since 1.1.0
 */
VSN_SIM_API void VSN_CALL VsnSimUninstall(void) VSN_NOEXCEPT;

/**
 * @brief Adds an accelerometer.
 *
 * Sensors are offered to the library in the order they were added; with none, the search
 * answers HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
 * @param sensor its description, copied
 * @return its id (1 and up), or 0 for a bad description
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimAddAccelerometer(const VsnSimAccelerometer* sensor) VSN_NOEXCEPT;

/**
 * @brief One report now, from a thread of the service; returns after the sink has returned.
 *
 * From inside a sink, the report is made on the caller's thread.
 * @param id the sensor's id
 * @param x acceleration along the device's x axis, in g (the library turns it to float)
 * @param y acceleration along the device's y axis, in g
 * @param z acceleration along the device's z axis, in g
 * @return 1 if an attached sink received it, else 0
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimDeliver(int32_t id, double x, double y, double z) VSN_NOEXCEPT;
/* Streams. A stream reports from a thread of its own while a sink is attached, at the interval in force
 * (the sensor's minimum until the library sets another, never below it): the first report one
 * interval after the attach (or after the stream's start, with a sink attached), each later one
 * an interval after the one before was delivered (its sink returned), never earlier, so that no
 * two reach the sink closer than the interval. A report made late, by a busy machine or a sink
 * that took long, shifts the ones after it: they do not catch up in a burst. A new interval
 * applies from the next report, which comes at once when the one before was delivered longer
 * than that ago. */
/**
 * @brief Starts a stream of 1 g turning through the axes, as it stands at the report's time
 * since the stream started; it reports while a sink is attached.
 *
 * Replaces the sensor's stream running, if any.
 * @param id the sensor's id
 * @return 1 when the stream started, 0 for an unknown sensor or one that has left
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimStreamGravity(int32_t id) VSN_NOEXCEPT;
/**
 * @brief Starts a stream from a trace file: CSV, an optional header line, then rows "x,y,z"
 * or "time_ms,x,y,z" (g).
 *
 * Without a time column each report takes the next row; with one, the
 * row in force at the report's time since the stream started (a late report takes the row of its
 * own time). loop: start over at the end, else stop after the last row. A bad file is refused
 * (0, one line on stderr naming the file, the line and the problem) before the stream starts:
 *   `Vexa-Sensor-Simulator: PATH:LINE: PROBLEM`
 * Spaces around fields, blank lines and CRLF are allowed; every row has the same number of
 * fields, each a finite number, and times never go back. Only a regular file is read (not a
 * device, a pipe or a folder), of at most 1 GiB, 10 million rows and 4096 characters a line;
 * running out of memory while reading it is its line too. Control characters of the file that
 * the line quotes are escaped (`\0`, `\x1B`). A stream replaces the sensor's stream running, if
 * any.
 * @param id the sensor's id
 * @param csvPath the trace file's path
 * @param loop non-zero: start over at the end; 0: stop after the last row
 * @return 1 when the stream started, 0 for a bad file, an unknown sensor or one that has left
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimStreamTrace(int32_t id, const char* csvPath, int32_t loop) VSN_NOEXCEPT;
/**
 * @brief Stops the sensor's stream, if any; returns after its last report has returned.
 *
 * Called from inside one of the stream's reports: returns at once, the stream ending when the
 * report returns.
 * @param id the sensor's id
 * @since 1.1.0
 */
VSN_SIM_API void VSN_CALL VsnSimStopStream(int32_t id) VSN_NOEXCEPT;
/**
 * @brief Whether the sensor's stream has not ended: a host that waits for samples asks it to
 * know when none can come.
 * @param id the sensor's id
 * @return 1 while the sensor has a stream that has not ended (waiting for a sink, or reporting);
 * 0 once it has ended (a trace without loop, one interval after its last report has returned),
 * has been stopped or replaced by none, or the sensor has left; 0 for a sensor without a stream
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimIsStreaming(int32_t id) VSN_NOEXCEPT;

/**
 * @brief Sets the state later reads answer and notifies an attached sink (OnStateChanged).
 *
 * This and VsnSimLeave notify as VsnSimDeliver reports: from a thread of the service,
 * returning after the sink returned.
 * @param id the sensor's id
 * @param state a VSN_SIM_* state
 * @return 1, or 0 for an unknown sensor, one that has left or a state out of range
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimSetState(int32_t id, int32_t state) VSN_NOEXCEPT;
/**
 * @brief The sensor leaves: OnLeave to an attached sink.
 *
 * The sensor is no longer offered to later searches, and reports, streams and state changes of
 * it answer 0 from then on (as does a second leave).
 * @param id the sensor's id
 * @return 1, or 0 for an unknown sensor or one that has left
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimLeave(int32_t id) VSN_NOEXCEPT;

/**
 * @brief The next `times` calls named `call` answer `status`, e.g.
 * VsnSimFailCall("ISensor::SetEventSink", (int32_t)0x80004005, 1).
 * @param call the interface and method of a platform call the library makes
 * ("ISensorManager::GetSensorsByType", "ISensorDataReport::GetSensorValue", ...), or
 * "CreateInstance:SensorManager", "CreateInstance:SensorCollection",
 * "CreateInstance:PortableDeviceValues"
 * @param status the HRESULT to answer, a failure (negative)
 * @param times how many calls, 1 and up
 * @return 1, or 0 for an unknown name, a status that is not a failure or times below 1
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimFailCall(const char* call, int32_t status, int32_t times) VSN_NOEXCEPT;

/**
 * @brief Whether the library's sink is attached to the sensor.
 * @param id the sensor's id
 * @return 1 while it is attached, else 0
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimIsAttached(int32_t id) VSN_NOEXCEPT;
/**
 * @brief The report interval the library last set.
 * @param id the sensor's id
 * @return the interval in ms; 0 before any, or for an unknown sensor
 * @since 1.1.0
 */
VSN_SIM_API uint32_t VSN_CALL VsnSimRequestedInterval(int32_t id) VSN_NOEXCEPT;
/**
 * @brief Reports that reached an attached sink.
 * @param id the sensor's id
 * @return the count; 0 for an unknown sensor
 * @since 1.1.0
 */
VSN_SIM_API uint64_t VSN_CALL VsnSimReportsDelivered(int32_t id) VSN_NOEXCEPT;
/**
 * @brief Permission requests the library made for the sensor.
 * @param id the sensor's id
 * @return the count; 0 for an unknown sensor
 * @since 1.1.0
 */
VSN_SIM_API int32_t VSN_CALL VsnSimPermissionRequests(int32_t id) VSN_NOEXCEPT;
/**
 * @brief Fills `out` with the objects of the service alive now.
 * @param out the census to fill; NULL: nothing
 * @since 1.1.0
 */
VSN_SIM_API void VSN_CALL VsnSimGetCensus(VsnSimCensus* out) VSN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SENSOR_SIMULATOR_H */
