/*
 * Vexa-Sensor-Simulator: a virtual accelerometer for testing a host of Vexa-Sensor-Native on a
 * machine without one (a CI runner, a VM, Wine).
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
 */
#ifndef VEXA_SENSOR_SIMULATOR_H
#define VEXA_SENSOR_SIMULATOR_H

#include <stdint.h>

/* VSN_CALL and VSN_NOEXCEPT, as for the sensor library's functions. */
#include "vexa_sensor_native.h"

/* VSN_SIM_API: the functions' linkage. A host imports them from the simulator's DLL; its own
 * build (VSN_BUILDING_SIMULATOR) exports them: on Windows by its module definition file,
 * elsewhere by their visibility. */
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

/* States: the numbers of the platform's SensorState. */
enum {
    VSN_SIM_READY = 0,
    VSN_SIM_NOT_AVAILABLE = 1,
    VSN_SIM_NO_DATA = 2,
    VSN_SIM_INITIALIZING = 3,
    VSN_SIM_ACCESS_DENIED = 4,
    VSN_SIM_ERROR = 5
};

/* What a permission request does for a sensor in VSN_SIM_ACCESS_DENIED: the user grants it (the
 * sensor becomes VSN_SIM_READY), denies it (it stays denied, the request answers access
 * denied, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), or the request itself fails (E_FAIL). */
enum { VSN_SIM_PERMISSION_GRANT = 0, VSN_SIM_PERMISSION_DENY = 1, VSN_SIM_PERMISSION_FAIL = 2 };

/* An accelerometer as the simulated service offers it. The strings are copied; a string that is
 * not UTF-8 makes the description bad. A read of a string given as NULL fails with
 * HRESULT_FROM_WIN32(ERROR_NOT_FOUND). A `size` that ends before a field leaves that field at
 * its default ("Simulated Accelerometer", "Vexa-Sensor-Native simulator", "Tumbling 1 g, 3 axes",
 * 16 ms, VSN_SIM_READY, VSN_SIM_PERMISSION_GRANT); one that ends before `name` is bad. */
typedef struct VsnSimAccelerometer {
    uint32_t size;          /* sizeof(VsnSimAccelerometer), so the struct can grow */
    const char* name;       /* UTF-8 friendly name; NULL: reading the name fails */
    const char* vendor;     /* UTF-8; NULL: reading the property fails */
    const char* model;      /* UTF-8; NULL: reading the property fails */
    uint32_t minIntervalMs; /* the minimum report interval the sensor answers */
    int32_t state;          /* VSN_SIM_* state at the start */
    int32_t permission;     /* VSN_SIM_PERMISSION_* */
} VsnSimAccelerometer;

/* Objects of the simulated service alive now, by kind. */
typedef struct VsnSimCensus {
    int32_t managers, collections, sensors, reports, valueSets, classObjects;
} VsnSimCensus;

/* Registers the service's class objects in this process: 1, or 0 when registration failed.
 * Installing again while installed returns 1 and changes nothing. */
VSN_SIM_API int32_t VSN_CALL VsnSimInstall(void) VSN_NOEXCEPT;
/* Stops every stream, detaches every sink, as the platform does when its service goes,
 * revokes the class objects and forgets the sensors and the failures asked for (the next sensor
 * added is 1 again). Objects the library still holds stay alive (VsnSimGetCensus). */
VSN_SIM_API void VSN_CALL VsnSimUninstall(void) VSN_NOEXCEPT;

/* Adds an accelerometer: its id (1 and up), or 0 for a bad description. Sensors are offered
 * to the library in the order they were added; with none, the search answers
 * HRESULT_FROM_WIN32(ERROR_NOT_FOUND). */
VSN_SIM_API int32_t VSN_CALL VsnSimAddAccelerometer(const VsnSimAccelerometer* sensor) VSN_NOEXCEPT;

/* One report of x, y, z (g) now, from a thread of the service; returns after the sink has
 * returned: 1 if an attached sink received it, else 0. From inside a sink, the report is made on
 * the caller's thread. */
VSN_SIM_API int32_t VSN_CALL VsnSimDeliver(int32_t id, double x, double y, double z) VSN_NOEXCEPT;
/* A stream reports from a thread of its own while a sink is attached, at the interval in force
 * (the sensor's minimum until the library sets another, never below it): the first report one
 * interval after the attach (or after the stream's start, with a sink attached), each later one
 * an interval after the one before was delivered (its sink returned), never earlier, so that no
 * two reach the sink closer than the interval. A report made late, by a busy machine or a sink
 * that took long, shifts the ones after it: they do not catch up in a burst. A new interval
 * applies from the next report, which comes at once when the one before was delivered longer
 * than that ago. */
/* Reports as a stream does, while a sink is attached: 1 g turning through the axes, as it stands
 * at the report's time since the stream started. */
VSN_SIM_API int32_t VSN_CALL VsnSimStreamGravity(int32_t id) VSN_NOEXCEPT;
/* Reports as a stream does, from a trace file: CSV, an optional header line, then rows "x,y,z"
 * or "time_ms,x,y,z" (g). Without a time column each report takes the next row; with one, the
 * row in force at the report's time since the stream started (a late report takes the row of its
 * own time). loop: start over at the end, else stop after the last row. A bad file is refused
 * (0, one line on stderr naming the file, the line and the problem) before the stream starts:
 *   Vexa-Sensor-Simulator: PATH:LINE: PROBLEM
 * Spaces around fields, blank lines and CRLF are allowed; every row has the same number of
 * fields, each a finite number, and times never go back. Only a regular file is read (not a
 * device, a pipe or a folder), of at most 1 GiB, 10 million rows and 4096 characters a line;
 * running out of memory while reading it is its line too. Control characters of the file that
 * the line quotes are escaped (\0, \x1B). A stream replaces the sensor's stream running, if
 * any. */
VSN_SIM_API int32_t VSN_CALL VsnSimStreamTrace(int32_t id, const char* csvPath, int32_t loop) VSN_NOEXCEPT;
/* Stops the sensor's stream, if any; returns after its last report has returned (called from
 * inside one of the stream's reports: at once, the stream ending when the report returns). */
VSN_SIM_API void VSN_CALL VsnSimStopStream(int32_t id) VSN_NOEXCEPT;
/* 1 while the sensor has a stream that has not ended (waiting for a sink, or reporting); 0 once
 * it has ended (a trace without loop, one interval after its last report has returned), has
 * been stopped or replaced by none, or the sensor has left; 0 for a sensor without a stream.
 * A host that waits for samples asks it to know when none can come. */
VSN_SIM_API int32_t VSN_CALL VsnSimIsStreaming(int32_t id) VSN_NOEXCEPT;

/* The state later reads answer; OnStateChanged to an attached sink. This and VsnSimLeave notify
 * as VsnSimDeliver reports: from a thread of the service, returning after the sink returned. */
VSN_SIM_API int32_t VSN_CALL VsnSimSetState(int32_t id, int32_t state) VSN_NOEXCEPT;
/* OnLeave to an attached sink; the sensor is no longer offered to later searches, and reports,
 * streams and state changes of it answer 0 from then on (as does a second leave). */
VSN_SIM_API int32_t VSN_CALL VsnSimLeave(int32_t id) VSN_NOEXCEPT;

/* The next `times` calls named `call` answer `status` (an HRESULT), e.g.
 * VsnSimFailCall("ISensor::SetEventSink", (int32_t)0x80004005, 1). Names are the interface
 * and method of every platform call the library makes ("ISensorManager::GetSensorsByType",
 * "ISensorDataReport::GetSensorValue", ...) and "CreateInstance:SensorManager",
 * "CreateInstance:SensorCollection", "CreateInstance:PortableDeviceValues". 1, or 0 for an
 * unknown name, a status that is not a failure or times below 1. */
VSN_SIM_API int32_t VSN_CALL VsnSimFailCall(const char* call, int32_t status, int32_t times) VSN_NOEXCEPT;

/* 1 while the library's sink is attached to the sensor, else 0. */
VSN_SIM_API int32_t VSN_CALL VsnSimIsAttached(int32_t id) VSN_NOEXCEPT;
/* The report interval (ms) the library last set; 0 before any. */
VSN_SIM_API uint32_t VSN_CALL VsnSimRequestedInterval(int32_t id) VSN_NOEXCEPT;
/* Reports that reached an attached sink. */
VSN_SIM_API uint64_t VSN_CALL VsnSimReportsDelivered(int32_t id) VSN_NOEXCEPT;
/* Permission requests the library made for the sensor. */
VSN_SIM_API int32_t VSN_CALL VsnSimPermissionRequests(int32_t id) VSN_NOEXCEPT;
/* Fills `out` with the objects of the service alive now; NULL: nothing. */
VSN_SIM_API void VSN_CALL VsnSimGetCensus(VsnSimCensus* out) VSN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VEXA_SENSOR_SIMULATOR_H */
