// Every identifier the library defines (com/identifiers.h), and the interface identifiers it
// takes from the types (__uuidof), against the platform's own: on both builds against the
// documented registry form, written here by hand and read byte by byte; on Windows also against
// the SDK's definitions (its headers and import libraries) where the SDK has them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "com/identifiers.h"
#include "vsn/platform.h"

namespace vsn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "{77A1C827-FCD2-4689-8915-9D613CC5FA3E}" as the GUID lies in memory: the first three fields
// little-endian, the last eight bytes as written.
Bytes DocumentedBytes(const std::string& text) {
    // %lx stores an unsigned long, so data1 needs that type even though a GUID's first field has
    // 32 bits.
    unsigned long data1 = 0;
    unsigned data2 = 0, data3 = 0, b[8] = {};
    // The widths split digits that have no separator between them: "8915" is read as 0x89 and
    // 0x15. Without them one conversion would swallow the whole group.
    const int read = std::sscanf(text.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &data2, &data3,
                                 &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    // One long field, two short ones and eight bytes make 11 conversions. A malformed text stops
    // the scan early and fails here, with the text in the message, rather than as a puzzling byte
    // difference later.
    EXPECT_EQ(read, 11) << text;
    Bytes bytes;
    // Shifting takes the lowest byte first whatever the machine's byte order: 77A1C827 becomes 27
    // C8 A1 77. The two 16-bit fields are treated the same way, so FCD2 becomes D2 FC.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(data1 >> (8 * i)));
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(data2 >> (8 * i)));
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(data3 >> (8 * i)));
    for (unsigned byte : b) bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

// Copies the object representation, so a field stored in the wrong order shows up as well as a
// wrong digit. Returning a vector lets GoogleTest compare with == and print both sides on failure.
Bytes BytesOf(const GUID& guid) {
    // Exactly 16 bytes leaves no room for padding, whose content would make the comparison
    // meaningless.
    static_assert(sizeof(GUID) == 16);
    Bytes bytes(16);
    std::memcpy(bytes.data(), &guid, 16);
    return bytes;
}

struct GuidRow {
    const char* name;
    // Points at the identifier itself rather than a copy, so the test reads the very bytes that
    // the library uses.
    const GUID* ours;
    const char* documented;
    const GUID* sdk;  // null where the SDK lacks it, and on the stand-in
};

#ifdef _WIN32
// Takes the address of the SDK's symbol, so the test program must link with a library that defines
// it; a row whose symbol has no such definition passes nullptr directly.
#define VSN_SDK(name) &name
#else
// The argument is dropped by the preprocessor, so SDK names that are not declared on this build
// still compile in the tables below.
#define VSN_SDK(name) nullptr
#endif

const GuidRow kGuids[] = {
    {"CLSID_SensorManager", &VSN_CLSID_SensorManager, "{77A1C827-FCD2-4689-8915-9D613CC5FA3E}",
     VSN_SDK(CLSID_SensorManager)},
    // Not in the import libraries of the Windows build.
    {"CLSID_SensorCollection", &VSN_CLSID_SensorCollection, "{79C43ADB-A429-469F-AA39-2F2B74B75937}", nullptr},
    {"CLSID_PortableDeviceValues", &VSN_CLSID_PortableDeviceValues, "{0C15D503-D017-47CE-9016-7B3F978721CC}",
     VSN_SDK(CLSID_PortableDeviceValues)},
    {"SENSOR_TYPE_ACCELEROMETER_3D", &VSN_SENSOR_TYPE_ACCELEROMETER_3D, "{C2FB0F5F-E2D2-4C78-BCD0-352A9582819D}",
     VSN_SDK(SENSOR_TYPE_ACCELEROMETER_3D)},
    {"SENSOR_EVENT_DATA_UPDATED", &VSN_SENSOR_EVENT_DATA_UPDATED, "{2ED0F2A4-0087-41D3-87DB-6773370B3C88}",
     VSN_SDK(SENSOR_EVENT_DATA_UPDATED)},
    {"SENSOR_CATEGORY_ALL", &VSN_SENSOR_CATEGORY_ALL, "{C317C286-C468-4288-9975-D4C4587C442C}",
     VSN_SDK(SENSOR_CATEGORY_ALL)},
    {"SENSOR_CATEGORY_MOTION", &VSN_SENSOR_CATEGORY_MOTION, "{CD09DAF1-3B2E-4C3D-B598-B5E5FF93FD46}",
     VSN_SDK(SENSOR_CATEGORY_MOTION)},
    {"IID_IUnknown", &__uuidof(IUnknown), "{00000000-0000-0000-C000-000000000046}", VSN_SDK(IID_IUnknown)},
    {"IID_IClassFactory", &__uuidof(IClassFactory), "{00000001-0000-0000-C000-000000000046}",
     VSN_SDK(IID_IClassFactory)},
    {"IID_ISensorManager", &__uuidof(ISensorManager), "{BD77DB67-45A8-42DC-8D00-6DCF15F8377A}",
     VSN_SDK(IID_ISensorManager)},
    {"IID_ISensorCollection", &__uuidof(ISensorCollection), "{23571E11-E545-4DD8-A337-B89BF44B10DF}",
     VSN_SDK(IID_ISensorCollection)},
    {"IID_ISensor", &__uuidof(ISensor), "{5FA08F80-2657-458E-AF75-46F73FA6AC5C}", VSN_SDK(IID_ISensor)},
    {"IID_ISensorDataReport", &__uuidof(ISensorDataReport), "{0AB9DF9B-C4B5-4796-8898-0470706A2E1D}",
     VSN_SDK(IID_ISensorDataReport)},
    {"IID_ISensorEvents", &__uuidof(ISensorEvents), "{5D8DCC91-4641-47E7-B7C3-B74F48A6C391}",
     VSN_SDK(IID_ISensorEvents)},
    {"IID_IPortableDeviceValues", &__uuidof(IPortableDeviceValues), "{6848F6F2-3155-4F86-B6F5-263EEEAB3143}",
     VSN_SDK(IID_IPortableDeviceValues)},
};

// A property key is a GUID, shared by a family of properties, plus a number that picks one of
// them. The two parts are documented and compared separately.
struct KeyRow {
    const char* name;
    const PROPERTYKEY* ours;
    const char* documentedFormat;
    // A wrong number here would still form a well-shaped key, but one for a different property of
    // the same family.
    DWORD documentedPid;
    const PROPERTYKEY* sdk;
};

// The six SENSOR_PROPERTY rows share this GUID and the three acceleration rows share the next one,
// so within a group the number alone tells the keys apart.
constexpr char kPropertyFormat[] = "{7F8383EC-D3EC-495C-A8CF-B8BBE85C2920}";
constexpr char kDataTypeFormat[] = "{3F8A69A2-07C5-4E48-A965-CD797AAB56D5}";

const KeyRow kKeys[] = {
    {"SENSOR_PROPERTY_TYPE", &VSN_SENSOR_PROPERTY_TYPE, kPropertyFormat, 2, VSN_SDK(SENSOR_PROPERTY_TYPE)},
    {"SENSOR_PROPERTY_MANUFACTURER", &VSN_SENSOR_PROPERTY_MANUFACTURER, kPropertyFormat, 6,
     VSN_SDK(SENSOR_PROPERTY_MANUFACTURER)},
    {"SENSOR_PROPERTY_MODEL", &VSN_SENSOR_PROPERTY_MODEL, kPropertyFormat, 7, VSN_SDK(SENSOR_PROPERTY_MODEL)},
    {"SENSOR_PROPERTY_FRIENDLY_NAME", &VSN_SENSOR_PROPERTY_FRIENDLY_NAME, kPropertyFormat, 9,
     VSN_SDK(SENSOR_PROPERTY_FRIENDLY_NAME)},
    {"SENSOR_PROPERTY_MIN_REPORT_INTERVAL", &VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, kPropertyFormat, 12,
     VSN_SDK(SENSOR_PROPERTY_MIN_REPORT_INTERVAL)},
    {"SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL", &VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, kPropertyFormat, 13,
     VSN_SDK(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL)},
    {"SENSOR_DATA_TYPE_ACCELERATION_X_G", &VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, kDataTypeFormat, 2,
     VSN_SDK(SENSOR_DATA_TYPE_ACCELERATION_X_G)},
    {"SENSOR_DATA_TYPE_ACCELERATION_Y_G", &VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G, kDataTypeFormat, 3,
     VSN_SDK(SENSOR_DATA_TYPE_ACCELERATION_Y_G)},
    {"SENSOR_DATA_TYPE_ACCELERATION_Z_G", &VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G, kDataTypeFormat, 4,
     VSN_SDK(SENSOR_DATA_TYPE_ACCELERATION_Z_G)},
};

// The name generator of a parameterized suite must return a std::string made of letters, digits
// and underscores, and must not repeat a name within the suite. New rows have to keep to that.
std::string RowName(const char* name) { return name; }
void PrintTo(const GuidRow& row, std::ostream* out) { *out << row.name; }
void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

class GuidIdentifier : public ::testing::TestWithParam<GuidRow> {};

TEST_P(GuidIdentifier, IsTheDocumentedValue) {
    const GuidRow& row = GetParam();
    EXPECT_EQ(BytesOf(*row.ours), DocumentedBytes(row.documented));
    // Where the SDK has a value, ours must match both it and the hand-written text, so a slip in
    // the table's text is caught there too.
    if (row.sdk != nullptr) {
        EXPECT_EQ(BytesOf(*row.ours), BytesOf(*row.sdk)) << "the SDK's own";
    }
}

INSTANTIATE_TEST_SUITE_P(Identifiers, GuidIdentifier, ::testing::ValuesIn(kGuids),
                         [](const auto& info) { return RowName(info.param.name); });

class PropertyKey : public ::testing::TestWithParam<KeyRow> {};

// Compares fmtid as bytes and pid as a number, so a failure tells which half of the key is wrong.
TEST_P(PropertyKey, IsTheDocumentedValue) {
    const KeyRow& row = GetParam();
    EXPECT_EQ(BytesOf(row.ours->fmtid), DocumentedBytes(row.documentedFormat));
    EXPECT_EQ(row.ours->pid, row.documentedPid);
    if (row.sdk != nullptr) {
        EXPECT_EQ(BytesOf(row.ours->fmtid), BytesOf(row.sdk->fmtid)) << "the SDK's own";
        EXPECT_EQ(row.ours->pid, row.sdk->pid) << "the SDK's own";
    }
}

// The lambda takes `auto` because the info type depends on the suite's parameter type; `param` is
// the row itself.
INSTANTIATE_TEST_SUITE_P(Identifiers, PropertyKey, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return RowName(info.param.name); });

}  // namespace
}  // namespace vsn
