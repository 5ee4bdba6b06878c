// --list: the accelerometers the platform's sensor service offers, read through the Sensor API
// as the library reads them (CoCreateInstance of the sensor manager, GetSensorsByType, each
// sensor's name, properties and state) but without setting one up: no event sink, no interval,
// no permission asked. On Windows that is the PC's service (none under Wine); with --simulate,
// and on the Linux stand-in, the simulated one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vsn/platform.h"

namespace vsn::demo {

// A value the sensor gave, or the status of the call that did not give it.
template <typename T>
struct Reading {
    std::optional<T> value;
    HRESULT status = S_OK;
};

struct AccelerometerInfo {
    Reading<std::string> name;    // UTF-8
    Reading<std::string> vendor;  // UTF-8
    Reading<std::string> model;   // UTF-8
    Reading<std::int32_t> state;  // a SensorState number
    Reading<std::uint32_t> minimumIntervalMs;
};

struct AccelerometerListing {
    enum class Outcome {
        Listed,       // `sensors`, one or more
        NoService,    // the sensor manager cannot be made: `failedCall` answered `status`
        NoneOffered,  // the service has no accelerometer (GetSensorsByType: not found, or none)
        Failed,       // `failedCall` answered `status`
    };
    Outcome outcome = Outcome::Listed;
    const char* failedCall = nullptr;
    HRESULT status = S_OK;
    std::vector<AccelerometerInfo> sensors;
};

// Asks the sensor service, from the calling thread, which joins the multithreaded apartment for
// the call (and leaves it again if it joined it). Every object it was handed is released.
AccelerometerListing ListAccelerometers();

// The listing as lines, without line breaks: "N accelerometers:" and a table of them, or one
// line saying why there is none (or what failed).
std::vector<std::string> ListingLines(const AccelerometerListing& listing);

// The name of a SensorState number: "ready", "not available", ...; "state N" for the rest.
std::string SensorStateName(std::int32_t state);

// UTF-16, as the platform's strings are, in UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const WCHAR* text);

}  // namespace vsn::demo
