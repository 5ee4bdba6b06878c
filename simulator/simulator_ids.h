// What the simulated service needs beyond the platform identifiers (com/identifiers.h): the
// simulated device's own identity, and the errors the Sensor API answers with.
#pragma once

#include "com/identifiers.h"
#include "vsn/platform.h"

namespace vsn::sim {

// The simulated accelerometer's SENSOR_ID, made up for it.
inline constexpr GUID kSimulatedAccelerometerId = {
    0x7A3C5E21, 0x4B8D, 0x4F0A, {0x9C, 0x61, 0x2D, 0x5E, 0x8B, 0x17, 0xA4, 0x03}};

// HRESULT_FROM_WIN32 of the Win32 errors the Sensor API answers with, and the OLE type mismatch.
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);      // ERROR_NOT_FOUND
inline constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80070032);  // ERROR_NOT_SUPPORTED
inline constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);  // ERROR_ACCESS_DENIED
inline constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80020005);  // DISP_E_TYPEMISMATCH

}  // namespace vsn::sim
