// Drives the whole host side, through the exports, against a hostile sensor service: sensors
// with arbitrary names, vendors, models, value types, states, intervals and data values of any
// tag, a sensor count that need not match the sensors offered, any set of platform calls
// (permission requests among them) failing with any status or answering success with no
// object; set-ups, enables, periods, orientations, receiver records and notifications in any
// order, and HostInit or a setup called back from inside a log line. Whatever happens, no sanitizer may object,
// every line is one of the library's line formats filled in, one line of plain text with no
// control character outside a status text, and when the flow ends every reference the library
// took for its own use has been given back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fakes/fake_sensor_service.h"
#include "host/host_state.h"
#include "host/host_state_testing.h"
#include "library_lines.h"
#include "standin/testing.h"
#include "vexa_sensor_native.h"

namespace {

using vsn::testing::FakeSensorService;
using vsn::testing::SensorProfile;
using vsn::testing::WideString;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "host flow fuzzer: %s\n", why.c_str());
    std::abort();
}

void IgnoreSample(float, float, float) {}

// A line as the report shows it: control characters and bytes above 0x7E as \xNN.
std::string Escaped(const char* line) {
    std::string text;
    for (const char* at = line; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte >= 0x20 && byte < 0x7F) {
            text += *at;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", byte);
        text += escape;
    }
    return text;
}

// The host calls back into the library from inside the nth line of the run, as a log callback
// that reaches other host code may: 0 HostInit, 1 a setup; the line counter is per input.
int g_reenterAtLine = -1;
int g_reenterWith = 0;
int g_lines = 0;

void CheckLine(const char* line) {
    const std::size_t length = std::strlen(line);
    if (length > 1023) Fail("a line longer than its buffer");
    if (!vsn::fuzz::IsLibraryLine({line, length}))
        Fail("a line of no known format, or with a control character outside a status text: " + Escaped(line));
    if (g_lines++ != g_reenterAtLine) return;
    if (g_reenterWith == 0) HostInit();
    else HostSetupAccelerometer(IgnoreSample);
}

// A value of any tag the platform might answer, numbers and texts among them.
vsn::testing::FakeValue AnyValue(FuzzedDataProvider& data) {
    using vsn::testing::FakeValue;
    const VARTYPE integers[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8};
    switch (data.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: return FakeValue::R8(data.ConsumeFloatingPoint<double>());
        case 1: return FakeValue::R4(data.ConsumeFloatingPoint<float>());
        case 2: return FakeValue::Integer(data.PickValueInArray(integers), data.ConsumeIntegral<std::int64_t>());
        case 3: return FakeValue::Bool(data.ConsumeBool());
        case 4: return FakeValue::Text(data.ConsumeBool() ? VT_LPWSTR : VT_BSTR, WideString(VSN_WIDE("VX-9")));
        case 5: return FakeValue::Doubles({data.ConsumeFloatingPoint<double>(), 1.0});
        default: return FakeValue::Empty();
    }
}

WideString AnyText(FuzzedDataProvider& data) {
    WideString text;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 1500);
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i)
        text.push_back(static_cast<WCHAR>(data.ConsumeIntegralInRange<std::uint16_t>(1, 0xFFFF)));
    return text;
}

SensorProfile AnySensor(FuzzedDataProvider& data) {
    SensorProfile profile;
    profile.name = AnyText(data);
    if (data.ConsumeBool()) profile.manufacturer = AnyText(data);
    else profile.manufacturer.reset();
    if (data.ConsumeBool()) profile.model = AnyText(data);
    else profile.model.reset();
    const VARTYPE types[] = {VT_LPWSTR, VT_UI4, VT_EMPTY, VT_R8};
    profile.stringType = data.PickValueInArray(types);
    profile.states.clear();
    const int states = data.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < states; ++i) profile.states.push_back(data.ConsumeIntegralInRange<std::int32_t>(-1, 6));
    profile.minReportInterval = data.ConsumeIntegral<std::uint32_t>();
    for (const char* key : {"MANUFACTURER", "MODEL", "MIN_REPORT_INTERVAL"})
        if (data.ConsumeIntegralInRange<int>(0, 3) == 0) profile.answers[key] = AnyValue(data);
    return profile;
}

HRESULT AnyStatus(FuzzedDataProvider& data) {
    const HRESULT statuses[] = {E_FAIL,
                                E_ACCESSDENIED,
                                E_OUTOFMEMORY,
                                S_FALSE,
                                static_cast<HRESULT>(0x80040201),
                                static_cast<HRESULT>(0x80070490)};
    return data.ConsumeBool() ? data.PickValueInArray(statuses)
                              : static_cast<HRESULT>(data.ConsumeIntegral<std::uint32_t>() | 0x80000000u);
}

// Returns the number of sensors the service offered.
int RunFlow(FuzzedDataProvider& data, FakeSensorService& service) {
    const int sensors = data.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < sensors; ++i) service.AddSensor(AnySensor(data));
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0)
        service.collection().AnswerCount(data.ConsumeIntegralInRange<ULONG>(0, 6));
    const int failures = data.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < failures; ++i)
        service.script().FailCallNumber(data.ConsumeIntegralInRange<int>(0, 120), AnyStatus(data));
    // Calls that hand out an object may answer success with none.
    const char* const objectCalls[] = {"CoCreateInstance(SensorManager)",
                                       "CoCreateInstance(SensorCollection)",
                                       "CoCreateInstance(PortableDeviceValues)",
                                       "manager.GetSensorsByType(ACCELEROMETER_3D)",
                                       "collection.GetAt(0)",
                                       "collection.GetAt(1)"};
    const int nulls = data.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < nulls; ++i)
        service.script().AnswerNull(data.PickValueInArray(objectCalls), data.ConsumeIntegralInRange<int>(0, 2));
    if (data.ConsumeIntegralInRange<int>(0, 3) == 0) {
        g_reenterAtLine = data.ConsumeIntegralInRange<int>(0, 12);
        g_reenterWith = data.ConsumeIntegralInRange<int>(0, 1);
    }

    SensorMsgInit(HostEnableSensor, HostSetSensorPeriod);
    HostInit();
    HostSetupAccelerometer(IgnoreSample);
    auto anySensor = [&]() -> vsn::testing::FakeSensor& {
        return service.sensor(data.ConsumeIntegralInRange<std::size_t>(0, sensors - 1));
    };
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange<int>(0, 10)) {
            case 0:
                HostEnableSensor(data.ConsumeIntegralInRange<std::int32_t>(-1, 2),
                                 data.ConsumeIntegral<std::int32_t>());
                break;
            case 1:
                HostSetSensorPeriod(data.ConsumeIntegralInRange<std::int32_t>(0, 2),
                                    data.ConsumeIntegral<std::uint32_t>());
                break;
            case 2: HostSetOrientation(data.ConsumeIntegral<std::uint32_t>()); break;
            case 3:
                if (sensors > 0) {
                    auto& report =
                        service.MakeReport(data.ConsumeFloatingPoint<double>(), data.ConsumeFloatingPoint<double>(),
                                           data.ConsumeFloatingPoint<double>());
                    if (data.ConsumeIntegralInRange<int>(0, 3) == 0)
                        report.AnswerAxis(data.ConsumeIntegralInRange<int>(0, 2), AnyValue(data));
                    anySensor().DeliverData(&report);
                }
                break;
            case 4:
                if (sensors > 0) anySensor().DeliverLeave();
                break;
            case 5:
                if (sensors > 0)
                    anySensor().DeliverStateChanged(static_cast<SensorState>(data.ConsumeIntegralInRange<int>(0, 7)));
                break;
            case 6:
                if (sensors > 0) {
                    GUID event{};
                    data.ConsumeData(&event, sizeof event);
                    anySensor().DeliverEvent(event);
                }
                break;
            case 7: {
                // A record from the receiver, as many bytes as it has; most name a valid type.
                SensorMsg record{};
                const std::int32_t types[] = {EnableSensor, DisableSensor, SetSensorPeriod,
                                              data.ConsumeIntegral<std::int32_t>()};
                record.handle = data.ConsumeIntegralInRange<std::int32_t>(-1, 2);
                record.type = data.PickValueInArray(types);
                record.values[0] = data.ConsumeIntegral<std::int64_t>();
                SensorMsgHandleMessage(&record);
                break;
            }
            case 8: HostSetupAccelerometer(data.ConsumeBool() ? IgnoreSample : nullptr); break;
            case 9:
                SensorMsgInit(data.ConsumeBool() ? HostEnableSensor : nullptr,
                              data.ConsumeBool() ? HostSetSensorPeriod : nullptr);
                break;
            default: HostInit(); break;
        }
    }
    service.script().Reset();  // the detach below must go through
    HostEnableSensor(1, 0);
    return sensors;
}

// What may still be held once the flow is over: the manager in its slot, and the sensor of
// a registered record. Everything else is back to no reference from the library.
void CheckBalance(FakeSensorService& service, int sensors) {
    if (!service.OverReleased().empty()) Fail("released more often than referenced: " + service.OverReleased().front());
    const vsn::SensorRecord* record = vsn::TheSensorRegistry().FindSensorRecord(1);
    std::map<std::string, long> expected;
    expected["manager"] = vsn::TheSensorManagerSlot().Get() ? 1 : 0;
    for (int i = 0; i < sensors; ++i) {
        const bool held = record != nullptr && record->sensor.get() == static_cast<ISensor*>(&service.sensor(i));
        expected["sensor" + std::to_string(i + 1)] = held ? 1 : 0;
    }
    for (const auto& [name, count] : service.Counts()) {
        const auto wanted = expected.find(name);
        if (count != (wanted != expected.end() ? wanted->second : 0))
            Fail(name + " holds " + std::to_string(count) + " references");
    }
}

}  // namespace

// One status of the drawn failures has a system text of two lines with controls, which the
// failure lines quote as they stand.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StandinSetSystemMessage(E_FAIL, "Unspecified error\r\nsecond \x85\x1b[1mline\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    vsn::testing::TheJournal().Clear();
    g_reenterAtLine = -1;
    g_lines = 0;
    LoggerSetCallback(CheckLine);
    {
        FakeSensorService service;
        const int sensors = RunFlow(data, service);
        CheckBalance(service, sensors);
        vsn::ResetHostStateForTesting();
    }
    LoggerSetCallback(nullptr);
    if (SUCCEEDED(joined)) CoUninitialize();
    return 0;
}
