// Every line format the library writes, with the kinds of its arguments, for the fuzzers: the
// formatter fuzzer renders each of them with arbitrary arguments, and the host flow fuzzer
// checks that every line it sees is one of them. A format added to the library without being
// added here makes the host flow fuzzer fail as soon as it produces the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vsn/platform.h"

namespace vsn::fuzz {

namespace line_args {
using Narrow = const char*;
using Wide = const WCHAR*;
using Int32 = std::int32_t;
using Pointer = const void*;
}  // namespace line_args

// X(format, argument kinds...)
#define VSN_LIBRARY_LINES(X)                                   \
    X("%s()", Narrow)                                          \
    X("%s(%d, %d)", Narrow, Int32, Int32)                      \
    X("%s(%d, %p)", Narrow, Int32, Pointer)                    \
    X("%s(%p, %d)", Narrow, Pointer, Int32)                    \
    X("%s(%p, %p, %p)", Narrow, Pointer, Pointer, Pointer)     \
    X("%s Invalid msg type %d", Narrow, Int32)                 \
    X("%s No callback for msg type %d", Narrow, Int32)         \
    X("%s No message", Narrow)                                 \
    X("%s No data report", Narrow)                             \
    X("%s No send function", Narrow)                           \
    X("%s Cannot complete: out of memory", Narrow)             \
    X("%s Cannot complete: unexpected error", Narrow)          \
    X("Accelerometer sensor is already setup")                 \
    X("HostSetupAccelerometer No sample function")             \
    X("No sensor manager (HostInit has not succeeded)")        \
    X("No suitable sensor found")                              \
    X("Found %d sensors", Int32)                               \
    X("Minimum sample period is %d", Int32)                    \
    X("Sensor is not ready for use: %d", Int32)                \
    X("Sensor %d has disappeared", Int32)                      \
    X("Disabling sensor %d", Int32)                            \
    X("Enabling sensor %d, handler %p", Int32, Pointer)        \
    X("Enable/disable for nonexistent sensor %d", Int32)       \
    X("Setting period for nonexistent sensor %d", Int32)       \
    X("Trying to configure sensor '%S'", Wide)                 \
    X("Vendor: %S, Model: %S", Wide, Wide)                     \
    X("Cannot create instance of SensorManager: %s", Narrow)   \
    X("Cannot create SensorCollection: %s", Narrow)            \
    X("Cannot create SensorEventHandler: %s", Narrow)          \
    X("Cannot create SensorRecord: %s", Narrow)                \
    X("Cannot create PortableDeviceValues: %s", Narrow)        \
    X("Cannot query ISensorEvents interface: %s", Narrow)      \
    X("Cannot get sensor collection: %s", Narrow)              \
    X("Cannot get sensor count: %s", Narrow)                   \
    X("Cannot get accelerometer %d: %s", Int32, Narrow)        \
    X("Cannot get friendly name for sensor: %s", Narrow)       \
    X("Cannot get sensor manufacturer: %s", Narrow)            \
    X("Cannot get sensor model: %s", Narrow)                   \
    X("Cannot get sensor state: %s", Narrow)                   \
    X("Cannot request sensor permissions: %s", Narrow)         \
    X("Cannot set sensor interests: %s", Narrow)               \
    X("Cannot get sensor minimum report interval: %s", Narrow) \
    X("Cannot register sensor %d: %s", Int32, Narrow)          \
    X("Accelerometer sensor setup is in progress")             \
    X("Cannot %s sensor: %s", Narrow, Narrow)                  \
    X("Cannot set current report interval: %s", Narrow)        \
    X("Cannot set sensor properties: %s", Narrow)              \
    X("Cannot get accelerometer X value: %s", Narrow)          \
    X("Cannot get accelerometer Y value: %s", Narrow)          \
    X("Cannot get accelerometer Z value: %s", Narrow)

#define VSN_LINE_FORMAT_TEXT(format, ...) format,
inline constexpr const char* kLibraryLineFormats[] = {VSN_LIBRARY_LINES(VSN_LINE_FORMAT_TEXT)};
#undef VSN_LINE_FORMAT_TEXT

// Whether `line` is what `format` gives for some arguments: "%s" and "%S" stand for any text,
// "%d" for a signed decimal, "%p" for 16 upper-case hexadecimal digits, "%0lX" for upper-case
// hexadecimal without leading zeros. A line of 1023 characters may end anywhere in the format,
// since longer lines are cut there.
bool LineFitsFormat(std::string_view line, std::string_view format);

// Whether `line` fits one of the library's formats as the library fills them in: one line of
// plain text, with no control character (0x00-0x1F, 0x7F, 0x80-0x9F) in a text but a status
// text, the "%s" that ends a failure line after its colon, which is the system's and may hold
// line breaks. Names, vendors and models come from the platform, in "%S".
bool IsLibraryLine(std::string_view line);

}  // namespace vsn::fuzz
