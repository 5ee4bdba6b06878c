// The platform identifiers that the library, the test fakes and the simulated service use,
// defined here once for both builds: the SDK's import libraries lack some (CLSID_SensorCollection
// among them), and the stand-in defines none. Each is named VSN_ and the SDK's name, so that none
// shadows the SDK's own; a test compares each with the SDK's where the SDK has it. Interface
// identifiers are not here: they come from the interface's type (__uuidof, IID_PPV_ARGS).
#pragma once

#include "vsn/platform.h"

namespace vsn {

inline constexpr CLSID VSN_CLSID_SensorManager = {
    0x77A1C827, 0xFCD2, 0x4689, {0x89, 0x15, 0x9D, 0x61, 0x3C, 0xC5, 0xFA, 0x3E}};
inline constexpr CLSID VSN_CLSID_SensorCollection = {
    0x79C43ADB, 0xA429, 0x469F, {0xAA, 0x39, 0x2F, 0x2B, 0x74, 0xB7, 0x59, 0x37}};
inline constexpr CLSID VSN_CLSID_PortableDeviceValues = {
    0x0C15D503, 0xD017, 0x47CE, {0x90, 0x16, 0x7B, 0x3F, 0x97, 0x87, 0x21, 0xCC}};

inline constexpr GUID VSN_SENSOR_TYPE_ACCELEROMETER_3D = {
    0xC2FB0F5F, 0xE2D2, 0x4C78, {0xBC, 0xD0, 0x35, 0x2A, 0x95, 0x82, 0x81, 0x9D}};
inline constexpr GUID VSN_SENSOR_EVENT_DATA_UPDATED = {
    0x2ED0F2A4, 0x0087, 0x41D3, {0x87, 0xDB, 0x67, 0x73, 0x37, 0x0B, 0x3C, 0x88}};
inline constexpr GUID VSN_SENSOR_CATEGORY_ALL = {
    0xC317C286, 0xC468, 0x4288, {0x99, 0x75, 0xD4, 0xC4, 0x58, 0x7C, 0x44, 0x2C}};
inline constexpr GUID VSN_SENSOR_CATEGORY_MOTION = {
    0xCD09DAF1, 0x3B2E, 0x4C3D, {0xB5, 0x98, 0xB5, 0xE5, 0xFF, 0x93, 0xFD, 0x46}};

// The format of the sensor properties (the SDK names only the keys).
inline constexpr GUID VSN_SENSOR_PROPERTY_FMTID = {
    0x7F8383EC, 0xD3EC, 0x495C, {0xA8, 0xCF, 0xB8, 0xBB, 0xE8, 0x5C, 0x29, 0x20}};
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_TYPE = {VSN_SENSOR_PROPERTY_FMTID, 2};                  // VT_CLSID
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_MANUFACTURER = {VSN_SENSOR_PROPERTY_FMTID, 6};          // VT_LPWSTR
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_MODEL = {VSN_SENSOR_PROPERTY_FMTID, 7};                 // VT_LPWSTR
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_FRIENDLY_NAME = {VSN_SENSOR_PROPERTY_FMTID, 9};         // VT_LPWSTR
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL = {VSN_SENSOR_PROPERTY_FMTID, 12};  // VT_UI4, ms
inline constexpr PROPERTYKEY VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL = {VSN_SENSOR_PROPERTY_FMTID,
                                                                            13};  // VT_UI4, ms

// The format of the data types of a report (the SDK names only the keys).
inline constexpr GUID VSN_SENSOR_DATA_TYPE_FMTID = {
    0x3F8A69A2, 0x07C5, 0x4E48, {0xA9, 0x65, 0xCD, 0x79, 0x7A, 0xAB, 0x56, 0xD5}};
inline constexpr PROPERTYKEY VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G = {VSN_SENSOR_DATA_TYPE_FMTID, 2};  // VT_R8, g
inline constexpr PROPERTYKEY VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G = {VSN_SENSOR_DATA_TYPE_FMTID, 3};
inline constexpr PROPERTYKEY VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G = {VSN_SENSOR_DATA_TYPE_FMTID, 4};

inline bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) noexcept {
    return a.pid == b.pid && a.fmtid == b.fmtid;
}

}  // namespace vsn
