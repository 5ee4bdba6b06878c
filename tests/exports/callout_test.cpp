// Calls out of the library: host functions (log callback, sample function) and platform calls
// that call the exports again, from inside the call or from other threads while it runs, and
// what the platform hands back through those calls: S_OK with a null object, values of every
// tag, and texts with control characters. Called through the exported C functions (compiled
// into this test, so that each row starts from the library's state at load).
//
// The rows run on the test thread and get their results and their ordered journal of lines,
// platform calls and host callbacks; the threaded scenarios check what may be checked across
// threads. Every one runs under a time limit, so that a deadlock fails instead of hanging the
// run, and ends with every platform reference given back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/deadline.h"
#include "support/journal.h"
#include "support/rendezvous.h"
#include "support/steps.h"
#include "support/table_rows.h"
#include "vexa_sensor_native.h"

#ifndef _WIN32
#include "standin/testing.h"
#endif

namespace {

using ::testing::ElementsAreArray;
// The rows' vocabulary (support/steps.h and table_rows.h), the fakes and the journal.
using namespace vsn::testing;
using vsn::ComPtr;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kTimeLimit = vsn::testing::kScenarioTimeLimit;
// How long a call that must wait is watched to see that it does.
constexpr std::chrono::milliseconds kStillWaiting = 100ms;

void PrintTranscript(std::FILE* out) {
    std::fprintf(out, "journal so far:\n");
    for (const std::string& entry : TheJournal().Transcript()) std::fprintf(out, "  %s\n", entry.c_str());
}

// ---- The host's functions ----

// A second log callback, to tell its lines from the first one's.
void LogB(const char* line) { TheJournal().AddCall(std::string("B: ") + line); }

// The journal's log callback, which also runs the steps of the first hook whose text begins the
// line, after the line is journaled (each hook once).
struct LineHook {
    std::string start;
    Steps steps;
    bool done = false;
};
std::vector<LineHook> g_lineHooks;

void HookedLog(const char* line) {
    TheJournal().AddLine(line);
    for (std::size_t i = 0; i < g_lineHooks.size(); ++i) {
        LineHook& hook = g_lineHooks[i];
        if (hook.done || !std::string_view(line).starts_with(hook.start)) continue;
        hook.done = true;
        const Steps steps = hook.steps;  // a step may add hooks
        RunSteps(steps);
        return;
    }
}

// ---- Steps of this suite's own (the common ones are in support/steps.h) ----

// Runs `steps` from inside the log callback, on the first line that starts with `start`.
Step OnLine(std::string start, Steps steps) {
    return [=] { g_lineHooks.push_back({start, steps}); };
}
// Runs `steps` from inside the platform call `call` (its nth occurrence, or every one), as a
// window message dispatched by a modal dialog's loop would.
Step OnPlatformCall(std::string call, Steps steps, int nth = 0) {
    return [=] {
        g_service->script().OnCall(
            call, [steps] { RunSteps(steps); }, nth);
    };
}
Step AnswersNull(std::string call, int nth = 0) {
    return [=] { g_service->script().AnswerNull(call, nth); };
}
#ifndef _WIN32
// The system's text for `status` from now on, as the stand-in's message table holds it; null
// takes it out again.
Step SystemText(HRESULT status, const char* text) {
    return [=] { StandinSetSystemMessage(status, text); };
}
#endif
// Journals the count of a fake, as "(<fake> count <n>)".
Step Count(std::string fake) {
    return [=] { TheJournal().AddCall("(" + fake + " count " + N(g_service->Counts().at(fake)) + ")"); };
}

// A journaled report whose axis `axis` answers `value` in place of VT_R8.
Step DeliverAnswering(int axis, FakeValue value) {
    return [=] {
        vsn::testing::FakeDataReport& report = g_service->MakeReport(0.5, -0.25, 1.0, true);
        report.AnswerAxis(axis, value);
        g_service->sensor(0).DeliverData(&report);
    };
}
Step DeliverStateChanged() {
    return [] { g_service->sensor(0).DeliverStateChanged(SENSOR_STATE_READY); };
}

// A platform that keeps delivering after the detach: the test takes a reference of its own on
// the sink the sensor holds, and later calls all four notifications on it (their statuses go to
// the results) and lets it go.
ComPtr<ISensorEvents> g_heldSink;
Step HoldSink() {
    return [] { g_heldSink = ComPtr<ISensorEvents>(g_service->sensor(0).sink()); };
}
Step NotifyHeldSink() {
    return [] {
        ISensor* sensor = &g_service->sensor(0);
        const GUID id = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
        g_results.push_back(g_heldSink->OnDataUpdated(sensor, &g_service->MakeReport(0.5, -0.25, 1.0, false)));
        g_results.push_back(g_heldSink->OnStateChanged(sensor, SENSOR_STATE_READY));
        g_results.push_back(g_heldSink->OnEvent(sensor, vsn::VSN_SENSOR_EVENT_DATA_UPDATED, nullptr));
        g_results.push_back(g_heldSink->OnLeave(id));
        g_heldSink.Reset();
    };
}

// ---- Expected journals of this suite's own ----

std::string RequestPermissions(int index, int collection = 1) {
    const std::string permissions = "permissions" + N(collection);
    return "manager.RequestPermissions(no window, " + permissions + "[" + SensorName(index) + "], modal)";
}
// For a sensor in state 4 (access denied).
Entries PermissionRequest(int index, int collection = 1) {
    const std::string permissions = "permissions" + N(collection);
    return {"CoCreateInstance(SensorCollection)", permissions + ".Clear()",
            permissions + ".Add(" + SensorName(index) + ")", RequestPermissions(index, collection)};
}
Entries StateReadAgain(int index) { return {SensorName(index) + ".GetState()"}; }

// ---- The table ----

SensorProfile States(std::vector<std::int32_t> states) {
    SensorProfile profile;
    profile.states = std::move(states);
    return profile;
}
const SensorProfile kAccessDeniedThenReady = States({SENSOR_STATE_ACCESS_DENIED, SENSOR_STATE_READY});

// A disable from inside the sample function, on the notification's thread.
void DisablingSample(float x, float y, float z) {
    OnSample(x, y, z);
    ::HostEnableSensor(1, 0);
}

std::vector<Row> ReentrantRows() {
    const Entries permissionPath = Join(SetupBegins(1), Candidate(0), PermissionRequest(0));
    return {
        // The setup's own reference and the slot's new one; the old one is released.
        {.name = "HostInit from a setup's log line",
         .steps = {OnLine("Found 1 sensors", {Init(), Count("manager")}), Setup(), Enable(1, 1), Deliver()},
         .results = {1, 1},
         .journal =
             Join(SetupBegins(1), kInit, Entries{"(manager count 2)"}, Candidate(0), Accepted(0), kEnabled, kSampled)},
        // The slot is emptied; the setup goes on with its own reference, up to the permission
        // request on that manager.
        {.name = "HostInit failing from a setup's log line before the permission request",
         .steps = {PlatformFails("CoCreateInstance(SensorManager)"),
                   OnLine("Found 1 sensors", {Init(), Count("manager")}),
                   OnPlatformCall(RequestPermissions(0), {Count("manager")}), Setup(), Enable(1, 1), Deliver()},
         .results = {0, 1},
         .journal = Join(SetupBegins(1), kFailedInit, Entries{"(manager count 1)"}, Candidate(0), PermissionRequest(0),
                         Entries{"(manager count 1)"}, StateReadAgain(0), Accepted(0), kEnabled, kSampled),
         .sensors = {kAccessDeniedThenReady}},
        {.name = "HostInit from inside the permission request",
         .steps = {OnPlatformCall(RequestPermissions(0), {Init(), Count("manager")}), Setup(), Enable(1, 1), Deliver()},
         .results = {1, 1},
         .journal = Join(permissionPath, kInit, Entries{"(manager count 2)"}, StateReadAgain(0), Accepted(0), kEnabled,
                         kSampled),
         .sensors = {kAccessDeniedThenReady}},
        {.name = "HostInit failing from inside the permission request",
         .steps = {PlatformFails("CoCreateInstance(SensorManager)"),
                   OnPlatformCall(RequestPermissions(0), {Init(), Count("manager")}), Setup(), Setup()},
         .results = {0, 1, 0},
         .journal = Join(permissionPath, kFailedInit, Entries{"(manager count 1)"}, StateReadAgain(0), Accepted(0),
                         kAlreadySetUp),
         .sensors = {kAccessDeniedThenReady}},
        {.name = "HostSetupAccelerometer from a setup's log line",
         .steps = {OnLine("Found 1 sensors", {Setup()}), Setup(), Setup(), Enable(1, 1), Deliver()},
         .results = {0, 1, 0},
         .journal = Join(SetupBegins(1), kInProgress, Candidate(0), Accepted(0), kAlreadySetUp, kEnabled, kSampled)},
        {.name = "HostSetupAccelerometer from inside the permission request",
         .steps = {OnPlatformCall(RequestPermissions(0), {Setup()}), Setup(), Setup()},
         .results = {0, 1, 0},
         .journal = Join(permissionPath, kInProgress, StateReadAgain(0), Accepted(0), kAlreadySetUp),
         .sensors = {kAccessDeniedThenReady}},
        // A setup that fails leaves no setup in progress: the next one may succeed.
        {.name = "HostSetupAccelerometer from a failing setup's log line, then a setup",
         .steps = {PlatformFails("sensor1.GetFriendlyName()", 1), OnLine("Found 1 sensors", {Setup()}), Setup(),
                   Setup()},
         .results = {0, 0, 1},
         .journal = Join(SetupBegins(1), kInProgress,
                         Entries{"collection.GetAt(0)", "sensor1.GetFriendlyName()",
                                 "log: Cannot get friendly name for sensor: {E}"},
                         kNoneSuitable, kSetup)},
        // The record is registered only when the setup has succeeded.
        {.name = "control from a setup's log line",
         .steps = {OnLine("Found 1 sensors", {Enable(1, 1), Period(1, 20)}), Setup()},
         .results = {1},
         .journal = Join(SetupBegins(1), EnableMissing(1, 1), PeriodMissing(1, 20), Candidate(0), Accepted(0))},
        {.name = "HostEnableSensor(1, 0) from the log line of a notification",
         .given = Given::Enabled,
         .steps = {OnLine("SensorEventHandler::OnStateChanged", {Enable(1, 0)}), DeliverStateChanged(), Deliver()},
         .journal = Join(Entries{"log: SensorEventHandler::OnStateChanged(<p>, 0)"}, kDisabled)},
        {.name = "HostEnableSensor(1, 0) from inside the sample function",
         .steps = {Setup(DisablingSample), Enable(1, 1), Deliver(), Deliver()},
         .results = {1},
         .journal = Join(kSetup, kEnabled, kSampled, kDisabled)},
        {.name = "LoggerSetCallback from inside the log callback",
         .given = Given::Logging,
         .steps = {OnLine("HostInit()", {Log(LogB)}), Init(), Enable(2, 1)},
         .results = {1},
         .journal = {"log: HostInit()", "CoCreateInstance(SensorManager)", "B: HostEnableSensor(2, 1)",
                     "B: Enable/disable for nonexistent sensor 2"}},
        {.name = "LoggerSetCallback(null) from inside the log callback",
         .given = Given::Logging,
         .steps = {OnLine("HostInit()", {Log(nullptr)}), Init(), Enable(2, 1)},
         .results = {1},
         .journal = {"log: HostInit()", "CoCreateInstance(SensorManager)"}},
    };
}

// A platform that goes on calling a sink it was told to let go, and an attach that fails.
std::vector<Row> DetachRows() {
    return {
        {.name = "notifications to a detached sink",
         .given = Given::Enabled,
         .steps = {HoldSink(), Enable(1, 0), NotifyHeldSink()},
         .results = {S_OK, S_OK, S_OK, S_OK},
         .journal = kDisabled},
        {.name = "notifications to the sink of a failed attach",
         .given = Given::Enabled,
         .steps = {HoldSink(), Enable(1, 0), PlatformFails("sensor1.SetEventSink(sink)"), Enable(1, 1),
                   NotifyHeldSink()},
         .results = {S_OK, S_OK, S_OK, S_OK},
         .journal = Join(kDisabled, kEnabled, Entries{"log: Cannot enable sensor: {E}"})},
        // A repeat enable that fails changes nothing: the sensor keeps its sink, and the gate
        // stays open.
        {.name = "samples after a failed repeat enable while streaming",
         .given = Given::Enabled,
         .steps = {Deliver(), PlatformFails("sensor1.SetEventSink(sink)"), Enable(1, 1), Deliver()},
         .journal = Join(kSampled, kEnabled, Entries{"log: Cannot enable sensor: {E}"}, kSampled)},
        // The sensor keeps the sink; the gate is closed all the same.
        {.name = "notifications after a failed detach",
         .given = Given::Enabled,
         .steps = {PlatformFails("sensor1.SetEventSink(null)"), Enable(1, 0), Deliver(), DeliverStateChanged()},
         .journal = Join(kDisabled, Entries{"log: Cannot disable sensor: {E}"})},
    };
}

// S_OK with a null object fails the call with E_POINTER.
std::vector<Row> NullObjectRows() {
    std::vector<Row> rows = {
        {.name = "CoCreateInstance(SensorManager) hands out null",
         .given = Given::Logging,
         .steps = {AnswersNull("CoCreateInstance(SensorManager)"), Init(), Setup()},
         .results = {0, 0},
         .journal = Join(kFailedInit, kNoManager)},
        {.name = "GetSensorsByType hands out null",
         .steps = {AnswersNull("manager.GetSensorsByType(ACCELEROMETER_3D)"), Setup()},
         .results = {0},
         .journal = {"log: HostSetupSensor(1, <p>)", "manager.GetSensorsByType(ACCELEROMETER_3D)",
                     "log: Cannot get sensor collection: {E}"}},
        // The setup gives up at once, with a second sensor untried.
        {.name = "GetAt(0) hands out null",
         .steps = {AnswersNull("collection.GetAt(0)"), Setup()},
         .results = {0},
         .journal = Join(SetupBegins(2), Entries{"collection.GetAt(0)", "log: Cannot get accelerometer 0: {E}"}),
         .sensors = {SensorProfile{}, SensorProfile{}}},
        {.name = "GetAt(1) hands out null after a refused sensor",
         .steps = {AnswersNull("collection.GetAt(1)"), Setup()},
         .results = {0},
         .journal = Join(SetupBegins(2), Candidate(0),
                         Entries{"log: Sensor is not ready for use: 5", "collection.GetAt(1)",
                                 "log: Cannot get accelerometer 1: {E}"}),
         .sensors = {States({SENSOR_STATE_ERROR}), SensorProfile{}}},
        {.name = "CoCreateInstance(SensorCollection) hands out null",
         .steps = {AnswersNull("CoCreateInstance(SensorCollection)"), Setup()},
         .results = {0},
         .journal = Join(SetupBegins(1), Candidate(0),
                         Entries{"CoCreateInstance(SensorCollection)", "log: Cannot create SensorCollection: {E}"},
                         kNoneSuitable),
         .sensors = {kAccessDeniedThenReady}},
        {.name = "CoCreateInstance(SensorCollection) hands out null, then the next sensor",
         .steps = {AnswersNull("CoCreateInstance(SensorCollection)"), Setup()},
         .results = {1},
         .journal = Join(SetupBegins(2), Candidate(0),
                         Entries{"CoCreateInstance(SensorCollection)", "log: Cannot create SensorCollection: {E}"},
                         Candidate(1), Accepted(1)),
         .sensors = {kAccessDeniedThenReady, SensorProfile{}}},
        {.name = "CoCreateInstance(PortableDeviceValues) hands out null",
         .given = Given::SetUp,
         .steps = {AnswersNull("CoCreateInstance(PortableDeviceValues)", 1), Period(1, 20), Period(1, 20)},
         .journal = Join(Entries{"log: HostSetSensorPeriod(1, 20)", "CoCreateInstance(PortableDeviceValues)",
                                 "log: Cannot create PortableDeviceValues: {E}"},
                         PeriodApplied(20, 20))},
    };
    for (Row& row : rows) row.status = E_POINTER;
    return rows;
}

const char kAxisNames[] = "XYZ";

// Acceleration by its tag: VT_R8 as read, VT_R4 widened, anything else a type mismatch of that
// axis, with the later axes not read and no sample.
std::vector<Row> AccelerationRows() {
    std::vector<Row> rows;
    auto reads = [](int upTo) {
        Entries entries;
        for (int axis = 0; axis <= upTo; ++axis)
            entries.push_back("report1.GetSensorValue(" + std::string(1, kAxisNames[axis]) + ")");
        return entries;
    };
    for (int axis = 0; axis < 3; ++axis) {
        const std::string name(1, kAxisNames[axis]);
        for (const FakeValue& value : {FakeValue::R4(0.375f), FakeValue::R8(-2.5)}) {
            std::string sample[3] = {"0.5", "-0.25", "1"};
            sample[axis] = value.tag() == VT_R4 ? "0.375" : "-2.5";
            rows.push_back({.name = "acceleration " + name + " as " + value.Describe(),
                            .given = Given::Enabled,
                            .steps = {DeliverAnswering(axis, value)},
                            .journal = Join(
                                reads(2), Entries{"sample(" + sample[0] + ", " + sample[1] + ", " + sample[2] + ")"})});
        }
        for (const FakeValue& value :
             {FakeValue::Integer(VT_I4, 7), FakeValue::Integer(VT_UI4, 1), FakeValue::Empty(),
              FakeValue::Text(VT_BSTR, VSN_WIDE("0.5")), FakeValue::Text(VT_LPWSTR, VSN_WIDE("0.5")),
              FakeValue::Doubles({0.5, -0.25, 1.0}), FakeValue::Bool(true)}) {
            rows.push_back(
                {.name = "acceleration " + name + " as " + value.Describe(),
                 .given = Given::Enabled,
                 .steps = {DeliverAnswering(axis, value)},
                 .journal = Join(reads(axis), Entries{"log: Cannot get accelerometer " + name + " value: {E}"}),
                 .status = DISP_E_TYPEMISMATCH});
        }
    }
    return rows;
}

// The minimum report interval by its tag: any integer that fits 0 to 4294967295 as it is,
// anything else a type mismatch that refuses the sensor. HostSetSensorPeriod(1, 0) then asks
// for the interval stored.
std::vector<Row> IntervalRows() {
    std::vector<Row> rows;
    auto answering = [](const FakeValue& value) {
        SensorProfile profile;
        profile.answers["MIN_REPORT_INTERVAL"] = value;
        return profile;
    };
    const std::int64_t kMaxU32 = 0xFFFFFFFF;
    const struct {
        VARTYPE tag;
        std::int64_t interval;
    } fitting[] = {{VT_UI4, kMaxU32},  {VT_UI4, 0},      {VT_I1, 100},   {VT_UI1, 200},
                   {VT_I2, 1000},      {VT_UI2, 65535},  {VT_I4, 70000}, {VT_INT, 20},
                   {VT_UINT, kMaxU32}, {VT_I8, kMaxU32}, {VT_I8, 0},     {VT_UI8, kMaxU32}};
    for (const auto& [tag, number] : fitting) {
        const FakeValue value = FakeValue::Integer(tag, number);
        const auto interval = static_cast<std::uint32_t>(number);
        rows.push_back(
            {.name = "minimum report interval " + value.Describe(),
             .steps = {Setup(), Period(1, 0)},
             .results = {1},
             .journal = Join(SetupBegins(1), Candidate(0), Accepted(0, Signed(interval)), PeriodApplied(0, interval)),
             .sensors = {answering(value)}});
    }
    for (const FakeValue& value :
         {FakeValue::Integer(VT_I1, -1), FakeValue::Integer(VT_I2, -1), FakeValue::Integer(VT_I4, -1),
          FakeValue::Integer(VT_INT, -1), FakeValue::Integer(VT_I8, -1), FakeValue::Integer(VT_I8, kMaxU32 + 1),
          FakeValue::Integer(VT_UI8, kMaxU32 + 1), FakeValue::Integer(VT_UI8, -1), FakeValue::R8(16), FakeValue::R4(16),
          FakeValue::Text(VT_LPWSTR, VSN_WIDE("16")), FakeValue::Text(VT_BSTR, VSN_WIDE("16")), FakeValue::Empty(),
          FakeValue::Bool(true), FakeValue::Doubles({16})}) {
        rows.push_back({.name = "minimum report interval " + value.Describe(),
                        .steps = {Setup(), Period(1, 0)},
                        .results = {0},
                        .journal = Join(SetupBegins(1), Candidate(0),
                                        Entries{"sensor1.GetProperty(MIN_REPORT_INTERVAL)",
                                                "log: Cannot get sensor minimum report interval: {E}"},
                                        kNoneSuitable, PeriodMissing(1, 0)),
                        .sensors = {answering(value)},
                        .status = DISP_E_TYPEMISMATCH});
    }
    return rows;
}

// Vendor and model by their tags: the text of a wide string of either kind, "(null)" for
// anything else; the setup succeeds either way.
std::vector<Row> VendorAndModelRows() {
    struct Case {
        FakeValue manufacturer, model;
        std::string line;
    };
    const Case cases[] = {
        {FakeValue::Text(VT_LPWSTR, VSN_WIDE("Acme")), FakeValue::Text(VT_LPWSTR, VSN_WIDE("M-1")),
         "Vendor: Acme, Model: M-1"},
        {FakeValue::Text(VT_BSTR, VSN_WIDE("Acme")), FakeValue::Text(VT_BSTR, VSN_WIDE("M-1")),
         "Vendor: Acme, Model: M-1"},
        {FakeValue::Text(VT_BSTR, VSN_WIDE("")), FakeValue::Text(VT_LPWSTR, VSN_WIDE("")), "Vendor: , Model: "},
        {FakeValue::Integer(VT_I4, 7), FakeValue::Text(VT_BSTR, VSN_WIDE("M-1")), "Vendor: (null), Model: M-1"},
        {FakeValue::Text(VT_LPWSTR, VSN_WIDE("Acme")), FakeValue::Empty(), "Vendor: Acme, Model: (null)"},
        {FakeValue::R8(1.5), FakeValue::Integer(VT_UI8, 42), "Vendor: (null), Model: (null)"},
        {FakeValue::Doubles({1, 2}), FakeValue::Bool(true), "Vendor: (null), Model: (null)"},
    };
    std::vector<Row> rows;
    for (const Case& c : cases) {
        SensorProfile profile;
        profile.answers["MANUFACTURER"] = c.manufacturer;
        profile.answers["MODEL"] = c.model;
        rows.push_back({.name = "vendor " + c.manufacturer.Describe() + " and model " + c.model.Describe(),
                        .steps = {Setup()},
                        .results = {1},
                        .journal = Join(SetupBegins(1), Candidate(0, c.line), Accepted(0)),
                        .sensors = {profile}});
    }
    return rows;
}

// Text from the platform in the lines: in a sensor's name, vendor and model each control
// character (C0, DEL, C1) shows as '?', so that a line stays one line and sends the host's
// terminal no command; printable Latin-1 stays as it is, a unit above U+00FF is '?' as ever,
// and a text ends at its first zero unit. Name, vendor and model each hold the row's text
// within their own.
std::vector<Row> PlatformTextRows() {
    struct Case {
        std::string name;
        WideString text;
        std::string logged;  // how the lines show `text`
        VARTYPE vendorAndModelTag = VT_LPWSTR;
    };
    auto unitName = [](unsigned unit) {
        char name[8];
        std::snprintf(name, sizeof name, "U+%04X", unit);
        return std::string(name);
    };
    std::vector<Case> cases;
    for (unsigned unit = 0x01; unit <= 0x9F; unit = unit == 0x1F ? 0x7F : unit + 1)
        cases.push_back({"control " + unitName(unit), WideString(1, static_cast<WCHAR>(unit)), "?"});
    const WideString forged = VSN_WIDE("\r\nMinimum sample period is 1\x1b]0;pwned\x07");
    const std::string forgedLogged = "??Minimum sample period is 1?]0;pwned?";
    cases.push_back({"a forged line and a terminal title as BSTR", forged, forgedLogged, VT_BSTR});
    WideString ascii, latin1;
    std::string asciiLogged, latin1Logged;
    for (unsigned unit = 0x20; unit <= 0x7E; ++unit) {
        ascii += static_cast<WCHAR>(unit);
        asciiLogged += static_cast<char>(unit);
    }
    for (unsigned unit = 0xA0; unit <= 0xFF; ++unit) {
        latin1 += static_cast<WCHAR>(unit);
        latin1Logged += static_cast<char>(unit);
    }
    cases.push_back({"printable U+0020 to U+007E", ascii, asciiLogged});
    cases.push_back({"printable U+00A0 to U+00FF", latin1, latin1Logged});
    cases.push_back({"units above U+00FF", {0x0100, 0x20AC, 0xD83D, 0xDE00, 0xFFFD}, "?????"});
    // Read as zero-terminated strings, a BSTR too: nothing after a zero unit reaches the line.
    const WideString zeroFirst = WideString(1, 0) + VSN_WIDE("\r\nMinimum sample period is 1");
    cases.push_back({"a zero unit", zeroFirst, ""});
    cases.push_back({"a zero unit as BSTR", zeroFirst, "", VT_BSTR});

    std::vector<Row> rows;
    for (const Case& c : cases) {
        const bool cut = c.text.find(WCHAR{0}) != WideString::npos;
        auto shown = [&](const char* before, const char* after) { return before + c.logged + (cut ? "" : after); };
        SensorProfile profile;
        profile.name = VSN_WIDE("Accel") + c.text + VSN_WIDE("meter");
        profile.answers["MANUFACTURER"] =
            FakeValue::Text(c.vendorAndModelTag, VSN_WIDE("Vexa") + c.text + VSN_WIDE("Labs"));
        profile.answers["MODEL"] = FakeValue::Text(c.vendorAndModelTag, VSN_WIDE("VX") + c.text + VSN_WIDE("3"));
        rows.push_back(
            {.name = c.name + " in name, vendor and model",
             .steps = {Setup()},
             .results = {1},
             .journal = Join(SetupBegins(1),
                             Candidate(0, "Vendor: " + shown("Vexa", "Labs") + ", Model: " + shown("VX", "3"),
                                       shown("Accel", "meter")),
                             Accepted(0)),
             .sensors = {profile}});
    }
    // The name as it stands, which would make one line look like two and set the title of a
    // terminal that prints the log.
    SensorProfile forging;
    forging.name = VSN_WIDE("Accel") + forged;
    rows.push_back(
        {.name = "a name that forges a line and sets the terminal's title",
         .steps = {Setup()},
         .results = {1},
         .journal = Join(SetupBegins(1), Candidate(0, kVendorAndModel, "Accel??Minimum sample period is 1?]0;pwned?"),
                         Accepted(0)),
         .sensors = {forging}});
#ifndef _WIN32
    // A status text is the system's, not the platform's: a failure line quotes it as the system
    // wrote it, inner line break and controls included (set in the stand-in's message table).
    rows.push_back({.name = "a status text of two lines with controls",
                    .steps = {SystemText(E_FAIL, "First line\r\nsecond \x85\x1b[1mline\r\n"),
                              PlatformFails("sensor1.GetProperty(MANUFACTURER)"), Setup(), SystemText(E_FAIL, nullptr)},
                    .results = {1},
                    .journal = Join(SetupBegins(1),
                                    Entries{"collection.GetAt(0)", "sensor1.GetFriendlyName()",
                                            "log: Trying to configure sensor 'Fake Accelerometer'",
                                            "sensor1.GetProperty(MANUFACTURER)",
                                            "log: Cannot get sensor manufacturer: First line\r\nsecond \x85\x1b[1mline",
                                            "sensor1.GetProperty(MODEL)", "log: Vendor: (null), Model: VX-3",
                                            "sensor1.SetEventInterest(DATA_UPDATED, 1)", "sensor1.GetState()"},
                                    Accepted(0))});
#endif
    return rows;
}

// An exception thrown inside a platform call travels up through the library to the export's
// guard, which logs it under the export's name and gives the export's failure result; what the
// library held on the way is given back (the fixture checks), and the next call works.
enum class Thrown { BadAlloc, Other };

Step Throw(Thrown thrown) {
    return [=] {
        if (thrown == Thrown::BadAlloc) throw std::bad_alloc();
        throw std::runtime_error("thrown by the platform");
    };
}

std::vector<Row> ThrowingRows() {
    std::vector<Row> rows;
    for (const Thrown thrown : {Thrown::BadAlloc, Thrown::Other}) {
        const std::string what = thrown == Thrown::BadAlloc ? "std::bad_alloc" : "another exception";
        const std::string why = thrown == Thrown::BadAlloc ? "out of memory" : "unexpected error";
        auto guardLine = [&](const char* exportName) {
            return Entries{"log: " + std::string(exportName) + " Cannot complete: " + why};
        };
        rows.push_back(
            {.name = "HostSetupAccelerometer when the search throws " + what,
             .steps = {OnPlatformCall("manager.GetSensorsByType(ACCELEROMETER_3D)", {Throw(thrown)}, 1), Setup(),
                       Setup()},
             .results = {0, 1},
             .journal = Join(Entries{"log: HostSetupSensor(1, <p>)", "manager.GetSensorsByType(ACCELEROMETER_3D)"},
                             guardLine("HostSetupAccelerometer"), kSetup)});
        rows.push_back({.name = "HostSetupAccelerometer when the state read throws " + what,
                        .steps = {OnPlatformCall("sensor1.GetState()", {Throw(thrown)}, 1), Setup(), Setup()},
                        .results = {0, 1},
                        .journal = Join(SetupBegins(1), Candidate(0), guardLine("HostSetupAccelerometer"), kSetup)});
        rows.push_back({.name = "HostEnableSensor(1, 1) when the attach throws " + what,
                        .given = Given::SetUp,
                        .steps = {OnPlatformCall("sensor1.SetEventSink(sink)", {Throw(thrown)}, 1), Enable(1, 1),
                                  Enable(1, 1), Deliver()},
                        .journal = Join(kEnabled, guardLine("HostEnableSensor"), kEnabled, kSampled)});
        rows.push_back({.name = "HostEnableSensor(1, 0) when the detach throws " + what,
                        .given = Given::Enabled,
                        .steps = {OnPlatformCall("sensor1.SetEventSink(null)", {Throw(thrown)}, 1), Enable(1, 0),
                                  Deliver(), Enable(1, 0)},
                        .journal = Join(kDisabled, guardLine("HostEnableSensor"), kDisabled)});
        rows.push_back({.name = "HostSetSensorPeriod when setting the properties throws " + what,
                        .given = Given::SetUp,
                        .steps = {OnPlatformCall("sensor1.SetProperties(CURRENT_REPORT_INTERVAL=20)", {Throw(thrown)}),
                                  Period(1, 20)},
                        .journal = Join(PeriodApplied(20, 20), guardLine("HostSetSensorPeriod"))});
    }
    return rows;
}

std::vector<Row> AllRows() {
    return vsn::testing::AllOf<Row>({ReentrantRows(), DetachRows(), NullObjectRows(), AccelerationRows(),
                                     IntervalRows(), VendorAndModelRows(), PlatformTextRows(), ThrowingRows()});
}

// ---- The fixture ----

class Callout : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        g_lineHooks.clear();
    }

    void TearDown() override {
        g_heldSink.Reset();  // before the check that every reference was given back
        ExportTest::TearDown();
        g_lineHooks.clear();
    }

    // Reaches the starting state with HookedLog as the log callback.
    void Reach(Given given) { ExportTest::Reach(given, HookedLog); }
};

class CalloutRows : public Callout, public ::testing::WithParamInterface<Row> {};

TEST_P(CalloutRows, GetsItsResultsAndJournal) {
    const Row& row = GetParam();
    Deadline deadline(kTimeLimit, "running the row '" + row.name + "'", PrintTranscript);
    ASSERT_NO_FATAL_FAILURE(Run(row, HookedLog));
    EXPECT_EQ(g_results, row.results);
    EXPECT_THAT(Masked(TheJournal().Transcript(), row.status), ElementsAreArray(row.journal));
}

INSTANTIATE_TEST_SUITE_P(Exports, CalloutRows, ::testing::ValuesIn(AllRows()), vsn::testing::TestName<Row>);

// ---- Threads ----

// The host functions of the threaded scenarios: each runs the scenario's step, if it has one, on
// the thread that called it. Set before the scenario's threads start, reset once they are joined.
std::function<void()> g_sampleStep;
std::function<void()> g_stateLineStep;

void SteppingSample(float x, float y, float z) {
    OnSample(x, y, z);
    if (g_sampleStep) g_sampleStep();
}

// Counts, and nothing else, for scenarios of many rounds.
void CountSample(float, float, float) { ++g_samples; }

// Log callback A journals each line and runs the scenario's step on a notification's state line;
// C, like B, tells its lines from the others'.
std::atomic<long> g_callsOfA{0};

void LogA(const char* line) {
    ++g_callsOfA;
    TheJournal().AddLine(line);
    if (g_stateLineStep && std::string_view(line).starts_with("SensorEventHandler::OnStateChanged")) g_stateLineStep();
}
void LogC(const char* line) { TheJournal().AddCall(std::string("C: ") + line); }

class CalloutThreads : public Callout {
protected:
    void TearDown() override {
        g_sampleStep = nullptr;
        g_stateLineStep = nullptr;
        sink_.Reset();  // before the check that no sink outlived its record
        Callout::TearDown();
    }

    // Set up with `sampleFn` and enabled, with the journal emptied; the platform's sink is held
    // for deliveries after a detach.
    void ReachEnabledWith(AccelerometerSampleFn sampleFn) {
        ASSERT_NO_FATAL_FAILURE(Reach(Given::Initialised));
        ASSERT_EQ(::HostSetupAccelerometer(sampleFn), 1);
        ::HostEnableSensor(1, 1);
        sink_ = ComPtr<ISensorEvents>(service().sensor(0).sink());
        ASSERT_TRUE(sink_);
        TheJournal().Clear();
    }
    ISensorEvents& heldSink() { return *sink_.get(); }

private:
    ComPtr<ISensorEvents> sink_;
};

// Holds each of `parties` threads until all have arrived, round after round.
class Barrier {
public:
    explicit Barrier(int parties) : parties_(parties) {}

    // Whether all arrived within `limit`.
    bool ArriveAndWait(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        const long round = round_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++round_;
            changed_.notify_all();
            return true;
        }
        return changed_.wait_for(lock, limit, [&] { return round_ != round; });
    }

private:
    const int parties_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    long round_ = 0;
};

long CountOf(const Entries& journal, const std::string& entry) {
    return static_cast<long>(std::count(journal.begin(), journal.end(), entry));
}

// A host whose log callback hands each line to its UI thread and waits until it is handled, as
// SendMessage does; a line written on the UI thread itself is handled there at once.
class UiThread {
public:
    explicit UiThread(std::function<void(const char*)> handle)
        : handle_(std::move(handle)), thread_([this] { Run(); }) {}
    ~UiThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void Send(const char* line) {
        if (std::this_thread::get_id() == thread_.get_id()) return handle_(line);
        std::lock_guard sending(sendMutex_);  // one message at a time
        std::unique_lock lock(mutex_);
        pending_ = line;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || pending_; });
            if (!pending_) return;
            const std::string line = *pending_;
            lock.unlock();
            handle_(line.c_str());
            lock.lock();
            pending_.reset();
            changed_.notify_all();
        }
    }

    std::function<void(const char*)> handle_;
    std::mutex sendMutex_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> pending_;
    bool stop_ = false;
    std::thread thread_;  // last: starts once the rest is there
};

UiThread* g_ui = nullptr;
void SendToUi(const char* line) { g_ui->Send(line); }

// The UI thread, while handling a line of a setup that runs on a worker thread, calls back in.
TEST_F(CalloutThreads, HostCallsFromAUiThreadThatHandlesTheLinesOfASetupOnAWorker) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(Reach(Given::Initialised));
    std::vector<std::int32_t> uiResults;
    {
        UiThread ui([&](const char* line) {
            TheJournal().AddLine(line);
            if (std::string_view(line) != "Found 1 sensors") return;
            uiResults.push_back(::HostInit());
            uiResults.push_back(::HostSetupAccelerometer(OnSample));
            ::HostEnableSensor(1, 1);
        });
        g_ui = &ui;
        ::LoggerSetCallback(SendToUi);
        deadline.Doing("setting up on a worker thread whose lines the UI thread handles");
        std::int32_t setup = -1;
        std::thread worker([&] { setup = ::HostSetupAccelerometer(OnSample); });
        worker.join();
        EXPECT_EQ(setup, 1);
        ::LoggerSetCallback(HookedLog);
        g_ui = nullptr;
    }
    EXPECT_EQ(uiResults, (std::vector<std::int32_t>{1, 0}));
    EXPECT_THAT(
        Masked(TheJournal().Transcript()),
        ElementsAreArray(Join(SetupBegins(1), kInit, kInProgress, EnableMissing(1, 1), Candidate(0), Accepted(0))));
}

// Joins `thread` once `hold` is released, whatever the test's assertions did meanwhile.
struct ReleaseAndJoin {
    Rendezvous& hold;
    std::thread& thread;
    ~ReleaseAndJoin() {
        hold.Release();
        if (thread.joinable()) thread.join();
    }
};

// The notification is held inside the host's sample function, the one part of it that a disable
// waits for (its reads and lines are not).
TEST_F(CalloutThreads, DisableWaitsForTheNotificationInProgressOnAnotherThread) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(SteppingSample));
    vsn::testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, true);
    Rendezvous inside;
    g_sampleStep = [&] { inside.Arrive(); };

    std::thread platform([&] { service().sensor(0).DeliverData(&report); });
    std::thread disabler;
    std::atomic<bool> returned{false};
    long samplesAtReturn = -1;
    {
        ReleaseAndJoin releasePlatform{inside, platform};
        ReleaseAndJoin releaseDisabler{inside, disabler};
        deadline.Doing("waiting for the notification to be inside the sample function");
        ASSERT_TRUE(inside.WaitForArrival(kArrivalLimit)) << "the notification never called the sample function";
        deadline.Doing("disabling while the notification is inside");
        disabler = std::thread([&] {
            ::HostEnableSensor(1, 0);
            samplesAtReturn = g_samples.load();
            returned = true;
        });
        std::this_thread::sleep_for(kStillWaiting);
        EXPECT_FALSE(returned) << "the disable returned while the sample function was still running";
        deadline.Doing("releasing the notification; the disable must return");
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(samplesAtReturn, 1);

    deadline.Doing("delivering to the detached sink from a platform thread");
    std::thread([&] {
        heldSink().OnDataUpdated(&service().sensor(0), &service().MakeReport(0.5, -0.25, 1.0, false));
    }).join();
    EXPECT_EQ(g_samples.load(), 1) << "a sample after the disable returned";

    // The disable ran to its wait while the sample function was held.
    EXPECT_THAT(Masked(TheJournal().Transcript()),
                ElementsAreArray(
                    Join(Entries{"report1.GetSensorValue(X)", "report1.GetSensorValue(Y)", "report1.GetSensorValue(Z)"},
                         kSampled, kDisabled)));
}

// The sample function disables the sensor itself on its nth call while 4 platform threads deliver
// without pause, and go on delivering to the sink they hold after the detach.
constexpr long kDisablingSample = 400;
constexpr long kDeliveriesAfterDisable = 2000;
std::atomic<long> g_sampleCalls{0};
std::atomic<bool> g_disableReturned{false};
std::atomic<long> g_samplesStartedAfterDisable{0};

void SampleThatDisablesOnItsNthCall(float, float, float) {
    if (g_disableReturned.load()) ++g_samplesStartedAfterDisable;
    if (++g_sampleCalls == kDisablingSample) {
        ::HostEnableSensor(1, 0);
        g_disableReturned = true;
    }
}

TEST_F(CalloutThreads, DisableFromInsideTheSampleFunctionWhilePlatformThreadsDeliver) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    g_sampleCalls = 0;
    g_disableReturned = false;
    g_samplesStartedAfterDisable = 0;
    ASSERT_NO_FATAL_FAILURE(Reach(Given::Initialised));
    ASSERT_EQ(::HostSetupAccelerometer(SampleThatDisablesOnItsNthCall), 1);
    ::HostEnableSensor(1, 1);
    const ComPtr<ISensorEvents> sink(service().sensor(0).sink());
    ASSERT_TRUE(sink);

    deadline.Doing("delivering from 4 platform threads until the sample function has disabled the sensor");
    std::atomic<bool> timedOut{false};
    std::vector<std::thread> platform;
    for (int thread = 0; thread < 4; ++thread) {
        vsn::testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, false);
        platform.emplace_back([&, &report = report] {
            const auto start = std::chrono::steady_clock::now();
            long after = 0;
            while (after < kDeliveriesAfterDisable) {
                sink->OnDataUpdated(&service().sensor(0), &report);
                if (g_disableReturned.load()) {
                    ++after;
                } else if (std::chrono::steady_clock::now() - start > 5s) {
                    timedOut = true;
                    return;
                }
            }
        });
    }
    for (std::thread& thread : platform) thread.join();
    EXPECT_FALSE(timedOut) << "the sample function's disable never returned";
    EXPECT_EQ(g_samplesStartedAfterDisable.load(), 0) << "sample calls started after the disable had returned";
    // Calls that began on other threads while the disable waited for them also counted.
    EXPECT_GE(g_sampleCalls.load(), kDisablingSample);
    EXPECT_EQ(service().sensor(0).sink(), nullptr);
}

// Log callback A blocks on a platform thread inside a notification's line while another thread
// replaces it with B.
TEST_F(CalloutThreads, LoggerSetCallbackWaitsForTheReplacedCallbackOnAnotherThread) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(Reach(Given::Enabled));
    Rendezvous insideA;
    g_stateLineStep = [&] { insideA.Arrive(); };
    g_callsOfA = 0;
    ::LoggerSetCallback(LogA);

    std::thread platform([&] { service().sensor(0).DeliverStateChanged(SENSOR_STATE_READY); });
    std::thread replacer;
    std::atomic<bool> returned{false};
    long callsOfAAtReturn = -1;
    {
        ReleaseAndJoin releasePlatform{insideA, platform};
        ReleaseAndJoin releaseReplacer{insideA, replacer};
        deadline.Doing("waiting for the notification's line to be inside log callback A");
        ASSERT_TRUE(insideA.WaitForArrival(kArrivalLimit)) << "the notification's line never reached A";
        deadline.Doing("replacing A while it runs on a platform thread");
        replacer = std::thread([&] {
            ::LoggerSetCallback(LogB);
            callsOfAAtReturn = g_callsOfA.load();
            returned = true;
        });
        std::this_thread::sleep_for(kStillWaiting);
        EXPECT_FALSE(returned) << "LoggerSetCallback returned while the replaced callback was still running";
        deadline.Doing("releasing A; LoggerSetCallback must return");
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(callsOfAAtReturn, 1);

    deadline.Doing("writing lines after the replacement");
    ::HostEnableSensor(2, 1);
    std::thread([&] { service().sensor(0).DeliverStateChanged(SENSOR_STATE_READY); }).join();
    EXPECT_EQ(g_callsOfA.load(), callsOfAAtReturn) << "the replaced callback was called again";
    EXPECT_THAT(Masked(TheJournal().Transcript()),
                ElementsAreArray({"log: SensorEventHandler::OnStateChanged(<p>, 0)", "B: HostEnableSensor(2, 1)",
                                  "B: Enable/disable for nonexistent sensor 2",
                                  "B: SensorEventHandler::OnStateChanged(<p>, 0)"}));
}

// Several platform threads, each inside the sample function, disable the sensor at once: none
// waits for another's call, as each is itself inside HostEnableSensor; every one returns, and no
// delivery after that, also to the sink the platform still holds, makes a sample. Then the same
// from more threads, after an enable.
TEST_F(CalloutThreads, DisablesFromInsideTheSampleFunctionOnSeveralThreadsAtOnce) {
    constexpr int kDeliveriesAfter = 100;
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(SteppingSample));
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(N(threads) + " platform threads");
        ::HostEnableSensor(1, 1);
        ASSERT_EQ(service().sensor(0).sink(), &heldSink());
        TheJournal().Clear();
        g_samples = 0;
        Barrier allInside(threads);
        std::atomic<int> entered{0};
        std::atomic<int> inTime{0};
        std::atomic<int> returned{0};
        g_sampleStep = [&] {
            if (++entered > threads) return;  // a sample that should not have been made
            if (allInside.ArriveAndWait(kArrivalLimit)) ++inTime;
            ::HostEnableSensor(1, 0);
            ++returned;
        };
        deadline.Doing("disabling from inside the sample function on " + N(threads) + " platform threads at once");
        std::vector<std::thread> platform;
        for (int thread = 0; thread < threads; ++thread) {
            vsn::testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, false);
            platform.emplace_back([&, &report = report] {
                for (int delivery = 0; delivery <= kDeliveriesAfter; ++delivery)
                    heldSink().OnDataUpdated(&service().sensor(0), &report);
            });
        }
        for (std::thread& thread : platform) thread.join();
        g_sampleStep = nullptr;

        EXPECT_EQ(inTime.load(), threads) << "not every delivery got inside the sample function before the disables";
        EXPECT_EQ(returned.load(), threads);
        EXPECT_EQ(g_samples.load(), threads) << "samples after the disables";
        EXPECT_EQ(service().sensor(0).sink(), nullptr);
        // Each disable writes its lines; one at a time detaches, and those that find it at work
        // leave their request to it.
        const Entries journal = Masked(TheJournal().Transcript());
        EXPECT_EQ(CountOf(journal, "log: HostEnableSensor(1, 0)"), threads);
        EXPECT_EQ(CountOf(journal, "log: Disabling sensor 1"), threads);
        const long detaches = CountOf(journal, "sensor1.SetEventSink(null)");
        EXPECT_GE(detaches, 1);
        EXPECT_LE(detaches, threads);
        EXPECT_EQ(CountOf(journal, "sensor1.SetEventSink(sink)"), 0);
    }
}

// Two platform threads, each inside log callback A on a notification's line, replace it at once,
// one with B and the other with C: neither waits for the other's line, both return, and from then
// on every line goes to the callback installed last, whichever that was, and none to A.
TEST_F(CalloutThreads, TwoLogCallbacksReplaceTheCallbackAtOnce) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(OnSample));
    Barrier bothInside(2);
    std::atomic<int> arrivals{0};
    std::atomic<int> inTime{0};
    std::atomic<int> returned{0};
    g_stateLineStep = [&] {
        const LogCallback replacement = arrivals++ == 0 ? LogB : LogC;
        if (bothInside.ArriveAndWait(kArrivalLimit)) ++inTime;
        ::LoggerSetCallback(replacement);
        ++returned;
    };
    g_callsOfA = 0;
    ::LoggerSetCallback(LogA);

    deadline.Doing("replacing log callback A from inside it on two platform threads at once");
    std::thread first([&] { service().sensor(0).DeliverStateChanged(SENSOR_STATE_READY); });
    std::thread second([&] { service().sensor(0).DeliverStateChanged(SENSOR_STATE_READY); });
    first.join();
    second.join();
    EXPECT_EQ(inTime.load(), 2) << "the two lines were not in A at once";
    EXPECT_EQ(returned.load(), 2);
    EXPECT_EQ(g_callsOfA.load(), 2);

    deadline.Doing("writing lines after the replacements");
    ::HostEnableSensor(2, 1);
    std::thread([&] { service().sensor(0).DeliverStateChanged(SENSOR_STATE_READY); }).join();
    EXPECT_EQ(g_callsOfA.load(), 2) << "the replaced callback was called again";
    auto linesTo = [](const std::string& callback) {
        const std::string state = "log: SensorEventHandler::OnStateChanged(<p>, 0)";
        return Entries{state, state, callback + ": HostEnableSensor(2, 1)",
                       callback + ": Enable/disable for nonexistent sensor 2",
                       callback + ": SensorEventHandler::OnStateChanged(<p>, 0)"};
    };
    EXPECT_THAT(Masked(TheJournal().Transcript()),
                ::testing::AnyOf(ElementsAreArray(linesTo("B")), ElementsAreArray(linesTo("C"))));
}

// The two waits across threads: on one platform thread the sample function replaces the log
// callback while, on another, log callback A, on a state change's line, disables the sensor. Each
// export would wait for the host function that the other thread is inside, were it not inside an
// export itself; both return.
TEST_F(CalloutThreads, LogReplacedFromASampleWhileALineDisablesTheSensor) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(SteppingSample));
    vsn::testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, false);
    Barrier bothInside(2);
    std::atomic<int> inTime{0};
    std::atomic<bool> replaced{false};
    std::atomic<bool> disabled{false};
    g_sampleStep = [&] {
        if (bothInside.ArriveAndWait(kArrivalLimit)) ++inTime;
        ::LoggerSetCallback(LogB);
        replaced = true;
    };
    g_stateLineStep = [&] {
        if (bothInside.ArriveAndWait(kArrivalLimit)) ++inTime;
        ::HostEnableSensor(1, 0);
        disabled = true;
    };
    g_callsOfA = 0;
    ::LoggerSetCallback(LogA);

    deadline.Doing("replacing the log from a sample while a line disables the sensor");
    std::thread sampling([&] { heldSink().OnDataUpdated(&service().sensor(0), &report); });
    std::thread stateLine([&] { heldSink().OnStateChanged(&service().sensor(0), SENSOR_STATE_READY); });
    sampling.join();
    stateLine.join();
    EXPECT_EQ(inTime.load(), 2) << "the sample and the line were not in the host's functions at once";
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(service().sensor(0).sink(), nullptr);

    deadline.Doing("delivering and writing lines afterwards");
    const long callsOfA = g_callsOfA.load();
    heldSink().OnDataUpdated(&service().sensor(0), &report);
    EXPECT_EQ(g_samples.load(), 1) << "a sample after the disable";
    ::HostEnableSensor(2, 1);
    EXPECT_EQ(g_callsOfA.load(), callsOfA) << "the replaced callback was called again";
    const Entries journal = Masked(TheJournal().Transcript());
    EXPECT_EQ(CountOf(journal, "sensor1.SetEventSink(null)"), 1);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_THAT(Entries(journal.end() - 2, journal.end()),
                ElementsAreArray({"B: HostEnableSensor(2, 1)", "B: Enable/disable for nonexistent sensor 2"}));
}

// A sample function that throws: the exception leaves the notification to the platform, the
// call is counted out on the way, and the gate stays open. The disable runs on another thread: on
// the delivering thread it would not wait for that thread's own calls, and so would not show a
// call that was never counted out.
void ThrowingSample(float x, float y, float z) {
    OnSample(x, y, z);
    throw std::runtime_error("thrown by the sample function");
}

TEST_F(CalloutThreads, DisableReturnsAfterTheSampleFunctionThrew) {
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(ThrowingSample));
    int caught = 0;
    for (int delivery = 0; delivery < 2; ++delivery) {
        try {
            Deliver()();
        } catch (const std::runtime_error&) {
            ++caught;
        }
    }
    EXPECT_EQ(caught, 2);

    deadline.Doing("disabling on a host thread after the sample function threw");
    std::thread([] { ::HostEnableSensor(1, 0); }).join();
    EXPECT_NO_THROW(heldSink().OnDataUpdated(&service().sensor(0), &service().MakeReport(0.5, -0.25, 1.0, false)));
    EXPECT_EQ(g_samples.load(), 2);
    EXPECT_THAT(Masked(TheJournal().Transcript()), ElementsAreArray(Join(kSampled, kSampled, kDisabled)));
}

// The UI-thread host while the platform notifies: each line is handed to the UI thread, which, on
// the lines of notifications, in turn disables the sensor, enables it, sets its period and calls
// HostInit, while platform threads wait in the log callback for it to take their state changes,
// leaves and failed reads, and another delivers samples. Each round begins with a message of the
// host's own, on which the UI thread enables the sensor if it left it disabled (no line comes
// while it is). Nothing hangs, and at the end the sensor is attached, and samples, exactly when
// the UI thread's last enable or disable was an enable.
TEST_F(CalloutThreads, UiThreadCallsTheExportsOnTheLinesOfNotifications) {
    constexpr int kRounds = 40;
    constexpr int kNotificationsEach = 20;
    constexpr const char* kRound = "(next round)";
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(Reach(Given::SetUp));
    vsn::testing::FakeDataReport& failedRead = service().MakeReport(0.5, -0.25, 1.0, true);
    service().script().Fail("report1.GetSensorValue(X)", E_FAIL);
    vsn::testing::FakeDataReport& mismatch = service().MakeReport(0.5, -0.25, 1.0, false);
    mismatch.AnswerAxis(1, FakeValue::Integer(VT_I4, 7));
    vsn::testing::FakeDataReport& good = service().MakeReport(0.5, -0.25, 1.0, false);

    // The UI thread's own, read once it has gone.
    enum Action { kDisable, kEnable, kPeriod, kInit, kActions };
    int next = 0;
    bool enabled = false;
    int made[kActions] = {};
    std::vector<std::int32_t> initResults;
    auto isNotification = [](std::string_view line) {
        return line.starts_with("SensorEventHandler::OnStateChanged") || line.starts_with("Sensor 1 has disappeared") ||
               line.starts_with("Cannot get accelerometer");
    };
    {
        UiThread ui([&](const char* line) {
            const std::string_view text(line);
            if (text == kRound) {
                if (!enabled) {
                    ::HostEnableSensor(1, 1);
                    enabled = true;
                    ++made[kEnable];
                }
                return;
            }
            TheJournal().AddLine(line);
            if (!isNotification(text)) return;  // the UI thread's own lines
            const int action = next++ % kActions;
            ++made[action];
            switch (action) {
                case kDisable:
                    ::HostEnableSensor(1, 0);
                    enabled = false;
                    break;
                case kEnable:
                    ::HostEnableSensor(1, 1);
                    enabled = true;
                    break;
                case kPeriod: ::HostSetSensorPeriod(1, 20); break;
                case kInit: initResults.push_back(::HostInit()); break;
            }
        });
        g_ui = &ui;
        ::LoggerSetCallback(SendToUi);
        vsn::testing::FakeSensor& sensor = service().sensor(0);
        for (int round = 0; round < kRounds; ++round) {
            deadline.Doing("round " + N(round) + " of notifications whose lines the UI thread handles");
            ui.Send(kRound);
            auto each = [&](std::function<void()> deliver) {
                return std::thread([deliver] {
                    for (int notification = 0; notification < kNotificationsEach; ++notification) deliver();
                });
            };
            std::thread states = each([&] { sensor.DeliverStateChanged(SENSOR_STATE_READY); });
            std::thread leaves = each([&] { sensor.DeliverLeave(); });
            std::thread failures = each([&] {
                sensor.DeliverData(&failedRead);
                sensor.DeliverData(&mismatch);
            });
            std::thread samples = each([&] { sensor.DeliverData(&good); });
            for (std::thread* thread : {&states, &leaves, &failures, &samples}) thread->join();
        }
        deadline.Doing("taking the log back from the UI thread");
        ::LoggerSetCallback(HookedLog);
        g_ui = nullptr;
    }
    for (int action = 0; action < kActions; ++action) EXPECT_GE(made[action], 1) << "action " << action;
    EXPECT_THAT(initResults, ::testing::Each(1));
    EXPECT_EQ(service().sensor(0).sink() != nullptr, enabled);
    const long before = g_samples.load();
    Deliver()();
    EXPECT_EQ(g_samples.load() - before, enabled ? 1 : 0);
}

// Enables and disables of the sensor from two host threads at once, round after round, started
// together: once both have returned, the sensor is attached with its gate open, or detached with
// it closed; never attached and turning the platform's reports away, nor detached and still
// letting them through to the sink the platform holds. 20,000 pairs, or as many as kPairTime
// allows where that is fewer: under valgrind, which runs one thread at a time, or on a loaded
// machine, where each round waits for its threads' turns; either way within the time limit.
TEST_F(CalloutThreads, EnableAndDisableAtOnceLeaveTheAttachmentAndTheGateAgreeing) {
    constexpr long kPairs = 20000;
    constexpr std::chrono::milliseconds kPairTime = 6s;
    Deadline deadline(kTimeLimit, "starting", PrintTranscript);
    AddSensors({SensorProfile{}});
    ASSERT_NO_FATAL_FAILURE(ReachEnabledWith(CountSample));
    ::LoggerSetCallback(nullptr);  // lines are not what this looks at
    vsn::testing::FakeSensor& sensor = service().sensor(0);
    vsn::testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, false);

    Barrier start(3);
    Barrier done(3);
    std::atomic<bool> stop{false};
    auto host = [&](std::int32_t enable) {
        return std::thread([&, enable] {
            while (start.ArriveAndWait(kArrivalLimit) && !stop) {
                ::HostEnableSensor(1, enable);
                if (!done.ArriveAndWait(kArrivalLimit)) return;
            }
        });
    };
    std::thread enabler = host(1);
    std::thread disabler = host(0);
    deadline.Doing("enabling and disabling from two threads at once, round after round");
    const auto end = std::chrono::steady_clock::now() + kPairTime;
    long round = 0;
    std::string failure;
    for (; round < kPairs && std::chrono::steady_clock::now() < end; ++round) {
        if (!start.ArriveAndWait(kArrivalLimit) || !done.ArriveAndWait(kArrivalLimit)) {
            failure = "the pair did not meet";
            break;
        }
        TheJournal().Clear();
        if (round % 1000 == 0) deadline.Doing("enabling and disabling from two threads at once, round " + N(round));
        const bool attached = sensor.sink() != nullptr;
        const long before = g_samples.load();
        if (attached) sensor.DeliverData(&report);
        else heldSink().OnDataUpdated(&sensor, &report);
        const bool sampled = g_samples.load() != before;
        if (attached && !sampled) failure = "attached, but the report made no sample";
        if (!attached && sampled) failure = "detached, but the report to the held sink made a sample";
        if (!failure.empty()) break;
    }
    stop = true;
    start.ArriveAndWait(kArrivalLimit);
    enabler.join();
    disabler.join();
    EXPECT_EQ(failure, "") << "in round " << round;
    RecordProperty("pairs", static_cast<int>(round));
}

// Each HostInit replaces the slot's manager, releasing the one it held; in the fake every
// CoCreateInstance hands out the one manager, so exactly the slot's reference is left.
TEST_F(CalloutThreads, ConcurrentHostInitLeavesOneManagerInTheSlot) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 50;
    Deadline deadline(kTimeLimit, "calling HostInit from 8 threads at once", PrintTranscript);
    ::LoggerSetCallback(HookedLog);
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&] {
            for (++ready; ready.load() < kThreads;) std::this_thread::yield();
            for (int call = 0; call < kCallsEach; ++call)
                if (::HostInit() != 1) ++failed;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(service().manager().refs(), 1);
    EXPECT_TRUE(service().OverReleased().empty());
}

}  // namespace
