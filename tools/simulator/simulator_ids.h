// Identifiers the simulated service needs beyond those the library uses (host/sensor_ids.h):
// the interfaces it answers for and the simulated device's own identity.
#pragma once

#include "host/sensor_ids.h"
#include "vsn/service_ids.h"
#include "vsn/platform.h"

namespace vsn::sim {

inline constexpr GUID kSensorCategoryAll = {0xC317C286, 0xC468, 0x4288, {0x99, 0x75, 0xD4, 0xC4, 0x58, 0x7C, 0x44, 0x2C}};
inline constexpr GUID kSensorCategoryMotion = {0xCD09DAF1, 0x3B2E, 0x4C3D, {0xB5, 0x98, 0xB5, 0xE5, 0xFF, 0x93, 0xFD, 0x46}};

// The simulated accelerometer's SENSOR_ID, made up for it.
inline constexpr GUID kSimulatedAccelerometerId = {0x7A3C5E21, 0x4B8D, 0x4F0A, {0x9C, 0x61, 0x2D, 0x5E, 0x8B, 0x17, 0xA4, 0x03}};

// Sensor properties the simulated sensor answers besides those in host/sensor_ids.h.
inline constexpr PROPERTYKEY kSensorPropertyType = {kSensorPropertyFormat, 2};          // VT_CLSID
inline constexpr PROPERTYKEY kSensorPropertyFriendlyName = {kSensorPropertyFormat, 9};  // VT_LPWSTR

// HRESULT_FROM_WIN32 of the Win32 errors the Sensor API answers with, and the OLE type mismatch.
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);      // ERROR_NOT_FOUND
inline constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80070032);  // ERROR_NOT_SUPPORTED
inline constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80020005);  // DISP_E_TYPEMISMATCH

}  // namespace vsn::sim
