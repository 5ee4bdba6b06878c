// Hostile input at every export: null for each pointer argument, every message type code,
// handles, flags, orientations and periods at their extremes, and calls in the wrong order.
// One row per case, called through the exported C functions themselves (compiled into this
// test, so that the library state can be returned to what it is at load before every row).
// Each row gets its results and its journal of lines, platform calls and host callbacks, in
// order; afterwards every platform reference has been given back and no sink is left alive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/journal.h"
#include "support/steps.h"
#include "support/table_rows.h"
#include "vexa_sensor_native.h"

namespace {

using ::testing::ElementsAreArray;
// The rows' vocabulary (support/steps.h and table_rows.h), the fakes and the journal.
using namespace vsn::testing;

// Signed extremes serve as handles, type codes and enable flags. The unsigned one serves
// orientations and periods, where a signed reading would turn it into -1.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// ---- The host's functions: each call goes into the journal beside the lines ----

void OnSend(const SensorMsg* msg) {
    // Six numbers of the record go into the entry, reserved included, so a stray value in a field
    // that should be zero fails the row. For example, sending the sample (1.0, -0.5, 0.0) is
    // expected as "send(1, 1, -1000000, 500000, 0, 0)": x and y arrive with their signs reversed
    // and scaled by a million.
    TheJournal().AddCall("send(" + std::to_string(msg->handle) + ", " + std::to_string(msg->type) + ", " +
                         std::to_string(msg->values[0]) + ", " + std::to_string(msg->values[1]) + ", " +
                         std::to_string(msg->values[2]) + ", " + std::to_string(msg->reserved) + ")");
}

// One callback receives both kinds of record, and only the second argument tells them apart: with
// handle 1, an EnableSensor record is expected as "enable(1, 1)" and a DisableSensor record as
// "enable(1, 0)".
void OnEnable(std::int32_t handle, std::int32_t enable) {
    TheJournal().AddCall("enable(" + std::to_string(handle) + ", " + std::to_string(enable) + ")");
}

// The period is printed unsigned, so a value above the signed range would appear as itself and not
// as a negative number.
void OnPeriod(std::int32_t handle, std::uint32_t period) {
    TheJournal().AddCall("period(" + std::to_string(handle) + ", " + std::to_string(period) + ")");
}

// The same callback goes to the fixture's Run and to the Log steps, so lines written after a row
// reinstalls it have the same "log: " form as before.
const LogCallback kLog = vsn::testing::JournalLogCallback;

// ---- Steps of this suite's own (the common ones are in support/steps.h) ----

Step MsgInit(SensorEnableFn enableFn, SensorPeriodFn periodFn) {
    // Arguments are captured by value, here and in the steps below, because a step runs long after
    // the function that built it has returned.
    return [=] { ::SensorMsgInit(enableFn, periodFn); };
}
// A record from the receiver; the bytes that dispatch does not read (12 to 39) hold junk.
Step Dispatch(std::int32_t handle, std::int32_t type, std::uint32_t period = 0) {
    // The record is built when the step runs and lives on its stack, so it is valid only for the
    // duration of the dispatch call.
    return [=] {
        SensorMsg msg;
        // Junk goes in first and the fields that matter are written over it. In the opposite order
        // it would wipe out the handle, type and period.
        std::memset(&msg, 0xA5, sizeof msg);
        msg.handle = handle;
        msg.type = type;
        // The period's four bytes are copied unchanged over the start of values. Copying bits
        // avoids a numeric conversion, so a period such as 0xFFFFFFFF reaches dispatch intact.
        // Enable and disable records that name no period carry 0 here.
        std::memcpy(reinterpret_cast<unsigned char*>(&msg) + offsetof(SensorMsg, values), &period, sizeof period);
        ::SensorMsgHandleMessage(&msg);
    };
}
// Kept apart from Dispatch, which always passes the address of a real record and so cannot express
// a null one.
Step DispatchNull() {
    return [] { ::SensorMsgHandleMessage(nullptr); };
}
// A null sendFn is a valid argument to this step: the row then expects a single "No send function"
// line, or an empty journal if no log callback is installed.
Step SendSample(float x, float y, float z, SensorMsgSendFn sendFn) {
    return [=] { ::SensorMsgSendAccelerometerEvent(x, y, z, sendFn); };
}
// The handle is passed on unchecked by the step, so a row can pair an extreme handle with a null
// function and show that only the missing function is reported.
Step SendReattach(std::int32_t handle, SensorMsgSendFn sendFn) {
    return [=] { ::SensorMsgSendReattach(handle, sendFn); };
}
// The stop record takes no handle or values from the caller. The wrong-order table expects it as
// "send(0, 200, 0, 0, 0, 0)".
Step SendStop(SensorMsgSendFn sendFn) {
    return [=] { ::SensorMsgSendStopReceiver(sendFn); };
}
Step Orientation(std::uint32_t orientation) {
    return [=] { ::HostSetOrientation(orientation); };
}

// ---- Expected journals of this suite's own ----

std::string Dropped(const char* exportName) { return std::string("log: ") + exportName + " No send function"; }
// Expected for a code that is none of the three incoming types, whether or not callbacks are
// installed.
std::string InvalidType(std::int32_t type) { return "log: SensorMsgHandleMessage Invalid msg type " + N(type); }
// Expected for a known incoming type whose callback is null. EnableSensor and DisableSensor share
// the enable callback, so a null there yields this line for both, while SetSensorPeriod depends on
// the period callback alone.
std::string NoCallback(std::int32_t type) { return "log: SensorMsgHandleMessage No callback for msg type " + N(type); }

// ---- The table ----

std::vector<Row> NullPointers() {
    // A row holds its name, the starting state, the steps, the expected results and the expected
    // journal. Results have one entry for each Init or Setup step, in order; the other steps add
    // none, so {0, 1} means a refused setup followed by a successful one. The journal covers the
    // steps alone, without the entries made on the way to the starting state. In the first row the
    // enable and the stop made while the callback is null leave no trace, and only the last enable
    // is journaled.
    return {
        {"LoggerSetCallback(null) drops lines until a callback is installed again",
         Given::Logging,
         {Log(nullptr), Enable(2, 1), SendStop(nullptr), Log(kLog), Enable(2, 1)},
         {},
         EnableMissing(2, 1)},
        {"SensorMsgInit(null, null) after a pair drops both",
         Given::Logging,
         {MsgInit(OnEnable, OnPeriod), MsgInit(nullptr, nullptr), Dispatch(1, EnableSensor), Dispatch(1, DisableSensor),
          Dispatch(1, SetSensorPeriod, 16)},
         {},
         {NoCallback(EnableSensor), NoCallback(DisableSensor), NoCallback(SetSensorPeriod)}},
        {"SensorMsgInit(null, period)",
         Given::Logging,
         {MsgInit(nullptr, OnPeriod), Dispatch(1, EnableSensor), Dispatch(1, DisableSensor),
          Dispatch(1, SetSensorPeriod, 16)},
         {},
         {NoCallback(EnableSensor), NoCallback(DisableSensor), "period(1, 16)"}},
        {"SensorMsgInit(enable, null)",
         Given::Logging,
         {MsgInit(OnEnable, nullptr), Dispatch(1, EnableSensor), Dispatch(1, DisableSensor),
          Dispatch(1, SetSensorPeriod, 16)},
         {},
         {"enable(1, 1)", "enable(1, 0)", NoCallback(SetSensorPeriod)}},
        {"SensorMsgHandleMessage(null) before SensorMsgInit",
         Given::Logging,
         {DispatchNull()},
         {},
         {"log: SensorMsgHandleMessage No message"}},
        {"SensorMsgHandleMessage(null) with callbacks",
         Given::Logging,
         {MsgInit(OnEnable, OnPeriod), DispatchNull()},
         {},
         {"log: SensorMsgHandleMessage No message"}},
        {"SensorMsgSendAccelerometerEvent without a send function",
         Given::Logging,
         {SendSample(1.0f, 2.0f, 3.0f, nullptr)},
         {},
         {Dropped("SensorMsgSendAccelerometerEvent")}},
        {"SensorMsgSendReattach without a send function",
         Given::Logging,
         {SendReattach(kMin32, nullptr)},
         {},
         {Dropped("SensorMsgSendReattach")}},
        {"SensorMsgSendStopReceiver without a send function",
         Given::Logging,
         {SendStop(nullptr)},
         {},
         {Dropped("SensorMsgSendStopReceiver")}},
        {"HostSetupAccelerometer(null) before HostInit",
         Given::Logging,
         {Setup(nullptr)},
         {0},
         {"log: HostSetupAccelerometer No sample function"}},
        {"HostSetupAccelerometer(null) registers nothing",
         Given::Initialised,
         {Setup(nullptr), Setup(OnSample)},
         {0, 1},
         Join(Entries{"log: HostSetupAccelerometer No sample function"}, kSetup)},
        {"HostSetupAccelerometer(null) after setup keeps the sample function",
         Given::SetUp,
         {Setup(nullptr), Enable(1, 1), Deliver(0.5, -0.25, 1.0)},
         {0},
         Join(Entries{"log: HostSetupAccelerometer No sample function"}, kEnabled, kSampled)},
    };
}

// Every code of the low byte, the 32-bit extremes, and codes whose low byte is an incoming
// type (a dispatch on a narrowed type would take them for one).
std::vector<std::int32_t> TypeCodes() {
    std::vector<std::int32_t> codes;
    for (std::int32_t code = 0; code <= 255; ++code) codes.push_back(code);
    // The offsets test different narrowings: 0x100 is lost in a cut to 8 bits, 0x10000 also in a
    // cut to 16, and the last two give negative codes whose low byte is still an incoming type.
    // With the 256 codes above this makes 263 codes, each used in two rows.
    for (std::int32_t code : {kMin32, -1, kMax32, 0x100 + EnableSensor, 0x10000 + SetSensorPeriod,
                              kMin32 + DisableSensor, -256 + SetSensorPeriod})
        codes.push_back(code);
    return codes;
}

std::vector<Row> TypeCodeRows() {
    std::vector<Row> rows;
    for (std::int32_t type : TypeCodes()) {
        // The comparison uses the full 32 bits, so 0x100 + EnableSensor counts as invalid here
        // although its low byte matches.
        const bool enable = type == EnableSensor, disable = type == DisableSensor, period = type == SetSensorPeriod;
        const bool incoming = enable || disable || period;
        // An invalid type also falls through to the period text, but that is harmless: the string
        // is used only when incoming is true.
        const std::string dispatched = enable ? "enable(7, 1)" : disable ? "enable(7, 0)" : "period(7, 16)";
        // Without callbacks the two errors must stay distinct: an incoming type is reported as
        // having no callback, any other as invalid.
        rows.push_back({"type " + N(type) + " before SensorMsgInit",
                        Given::Logging,
                        {Dispatch(7, type, 16)},
                        {},
                        {incoming ? NoCallback(type) : InvalidType(type)}});
        // Handle 7 belongs to no sensor, yet it is expected to reach the callback unchanged:
        // dispatch leaves the handle for the callback to judge.
        rows.push_back({"type " + N(type) + " with callbacks",
                        Given::Logging,
                        {MsgInit(OnEnable, OnPeriod), Dispatch(7, type, 16)},
                        {},
                        {incoming ? dispatched : InvalidType(type)}});
    }
    return rows;
}

std::vector<Row> HandleRows() {
    std::vector<Row> rows;
    // Handle 1 is left out because setup registers the sensor under it. Its neighbours 0 and 2 are
    // in, to catch a lookup that is off by one.
    const std::int32_t unknown[] = {kMin32, -1, 0, 2, kMax32};
    // The same handles run with no sensor at all and with sensor 1 present, and must give the same
    // entries, so a lookup may not fall back on the only sensor there is.
    for (const Given given : {Given::Logging, Given::SetUp}) {
        const std::string when = given == Given::SetUp ? " after setup" : " before setup";
        for (std::int32_t handle : unknown) {
            const std::string h = N(handle);
            rows.push_back({"HostEnableSensor(" + h + ", 1 and 0)" + when,
                            given,
                            {Enable(handle, 1), Enable(handle, 0)},
                            {},
                            Join(EnableMissing(handle, 1), EnableMissing(handle, 0))});
            rows.push_back({"HostSetSensorPeriod(" + h + ", 16)" + when,
                            given,
                            {Period(handle, 16)},
                            {},
                            PeriodMissing(handle, 16)});
            // Here the exports themselves are the callbacks, so each record travels through
            // dispatch into the control function. The expected entries equal those of the direct
            // calls above, which shows that dispatch adds no line of its own.
            rows.push_back({"records for handle " + h + when,
                            given,
                            {MsgInit(::HostEnableSensor, ::HostSetSensorPeriod), Dispatch(handle, EnableSensor),
                             Dispatch(handle, DisableSensor), Dispatch(handle, SetSensorPeriod, 16)},
                            {},
                            Join(EnableMissing(handle, 1), EnableMissing(handle, 0), PeriodMissing(handle, 16))});
        }
    }
    // Before setup handle 1 is as unknown as any other.
    rows.push_back(
        {"HostEnableSensor(1, 1) before setup", Given::Initialised, {Enable(1, 1)}, {}, EnableMissing(1, 1)});
    // Reattach does not look the handle up: even an unknown one is sent, with type 2 and zeros
    // elsewhere.
    for (std::int32_t handle : unknown) {
        rows.push_back({"SensorMsgSendReattach(" + N(handle) + ")",
                        Given::Loaded,
                        {SendReattach(handle, OnSend)},
                        {},
                        {"send(" + N(handle) + ", 2, 0, 0, 0, 0)"}});
    }
    // Any non-zero flag enables.
    for (std::int32_t flag : {kMin32, -1, 1, 5, kMax32}) {
        // The expected entries are built from the flag as passed, not from 1, and the delivered
        // sample then proves that the sensor really is enabled.
        rows.push_back({"HostEnableSensor(1, " + N(flag) + ") enables",
                        Given::SetUp,
                        {Enable(1, flag), Deliver(0.5, -0.25, 1.0)},
                        {},
                        Join(Enabled(flag), kSampled)});
    }
    return rows;
}

std::vector<Row> OrientationRows() {
    std::vector<Row> rows;
    // Set to 2 first: a value that is ignored rather than stored as 0 would keep the flip.
    for (std::uint32_t orientation :
         {0u, 1u, 2u, 3u, 4u, 5u, 255u, 257u, 258u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, kMaxU32}) {
        // Only the exact values 1 and 2 flip. 257 and 258 would flip if the value were cut to a
        // byte, and 0x80000001 if its top bit were lost.
        const bool flipped = orientation == 1 || orientation == 2;
        // A flip negates x and y and leaves z alone: (0.5, -0.25, 1) becomes (-0.5, 0.25, 1).
        rows.push_back({"HostSetOrientation(" + N(orientation) + ")",
                        Given::Enabled,
                        {Orientation(2), Orientation(orientation), Deliver(0.5, -0.25, 1.0)},
                        {},
                        {flipped ? "sample(-0.5, 0.25, 1)" : "sample(0.5, -0.25, 1)"}});
    }
    // This pins the flip to true negation: computing 0 - x would give positive zero and print "0"
    // instead of "-0". The z of -1 shows again that the third axis is untouched.
    rows.push_back({"HostSetOrientation(1) turns zeros into negative zeros",
                    Given::Enabled,
                    {Orientation(1), Deliver(0.0, 0.0, -1.0)},
                    {},
                    {"sample(-0, -0, -1)"}});
    return rows;
}

std::vector<Row> PeriodRows() {
    std::vector<Row> rows;
    // The list takes both ends of the range, the values on either side of 16, and the step from
    // 0x7FFFFFFF to 0x80000000, where a signed reading would turn negative.
    for (std::uint32_t period : {0u, 1u, 15u, 16u, 17u, 0x7FFFFFFFu, 0x80000000u, kMaxU32}) {
        const std::string p = N(period);
        rows.push_back(
            {"HostSetSensorPeriod(1, " + p + ")", Given::SetUp, {Period(1, period)}, {}, PeriodApplied(period)});
        // The record route must end in the same entries as the direct call, so a period altered
        // while being packed or dispatched shows up as a difference between the two rows.
        rows.push_back({"a SetSensorPeriod record with period " + p,
                        Given::SetUp,
                        {MsgInit(::HostEnableSensor, ::HostSetSensorPeriod), Dispatch(1, SetSensorPeriod, period)},
                        {},
                        PeriodApplied(period)});
    }
    // With no sensor registered, the missing handle is reported whatever the period, so both
    // extremes expect the same kind of entries.
    for (std::uint32_t period : {0u, kMaxU32}) {
        rows.push_back({"HostSetSensorPeriod(1, " + N(period) + ") before setup",
                        Given::Initialised,
                        {Period(1, period)},
                        {},
                        PeriodMissing(1, period)});
    }
    return rows;
}

std::vector<Row> WrongOrders() {
    // Shared by the first two rows, since HostInit registers no sensor: until setup succeeds,
    // control of handle 1 fails in the same way before and after it.
    const Entries controlMissing = Join(EnableMissing(1, 1), EnableMissing(1, 0), PeriodMissing(1, 16));
    // Order matters within each row. A failed setup leaves handle 1 unregistered, so the enable
    // after it is reported as missing; a second setup returns 0, while a second HostInit returns 1
    // and leaves the sensor usable. Rows that start as Loaded have no log callback, so their
    // journals hold platform calls and host callbacks only, until a Log step installs one. The
    // last row shows that an orientation set before HostInit survives both init and setup: the
    // sample arrives flipped.
    return {
        {"control before HostInit", Given::Logging, {Enable(1, 1), Enable(1, 0), Period(1, 16)}, {}, controlMissing},
        {"control after HostInit, before setup",
         Given::Initialised,
         {Enable(1, 1), Enable(1, 0), Period(1, 16)},
         {},
         controlMissing},
        {"control after a failed setup",
         Given::Initialised,
         {PlatformFails("manager.GetSensorsByType(ACCELEROMETER_3D)"), Setup(OnSample), Enable(1, 1), Period(1, 16)},
         {0},
         Join(Entries{"log: HostSetupSensor(1, <p>)", "manager.GetSensorsByType(ACCELEROMETER_3D)",
                      "log: Cannot get sensor collection: {E}"},
              EnableMissing(1, 1), PeriodMissing(1, 16))},
        {"setup before HostInit, then in order",
         Given::Logging,
         {Setup(OnSample), Init(), Setup(OnSample)},
         {0, 1, 1},
         Join(kNoManager, kInit, kSetup)},
        {"setup after a failed HostInit",
         Given::Logging,
         {PlatformFails("CoCreateInstance(SensorManager)"), Init(), Setup(OnSample)},
         {0, 0},
         Join(kFailedInit, kNoManager)},
        {"HostInit twice", Given::Logging, {Init(), Init()}, {1, 1}, Join(kInit, kInit)},
        {"HostInit again after setup",
         Given::SetUp,
         {Init(), Enable(1, 1), Deliver(0.5, -0.25, 1.0)},
         {1},
         Join(kInit, kEnabled, kSampled)},
        {"setup twice", Given::SetUp, {Setup(OnSample)}, {0}, kAlreadySetUp},
        {"disable before any enable", Given::SetUp, {Enable(1, 0), Deliver(0.5, -0.25, 1.0)}, {}, kDisabled},
        {"dispatch before SensorMsgInit, then after",
         Given::Logging,
         {Dispatch(1, EnableSensor), MsgInit(OnEnable, OnPeriod), Dispatch(1, EnableSensor)},
         {},
         {NoCallback(EnableSensor), "enable(1, 1)"}},
        {"dispatch before LoggerSetCallback",
         Given::Loaded,
         {Dispatch(1, EnableSensor), Dispatch(1, SetSensorPeriod, 16), Dispatch(1, AccelerometerEvent), DispatchNull()},
         {},
         {}},
        {"sends before LoggerSetCallback, SensorMsgInit and HostInit",
         Given::Loaded,
         {SendSample(1.0f, -0.5f, 0.0f, OnSend), SendReattach(-1, OnSend), SendStop(OnSend), SendStop(nullptr),
          Log(kLog), SendStop(nullptr)},
         {},
         {"send(1, 1, -1000000, 500000, 0, 0)", "send(-1, 2, 0, 0, 0, 0)", "send(0, 200, 0, 0, 0, 0)",
          Dropped("SensorMsgSendStopReceiver")}},
        {"a host that never installs a log callback",
         Given::Loaded,
         {Init(), Setup(OnSample), Enable(1, 1), Deliver(0.5, -0.25, 1.0)},
         {1, 1},
         {"CoCreateInstance(SensorManager)", "manager.GetSensorsByType(ACCELEROMETER_3D)", "collection.GetCount()",
          "collection.GetAt(0)", "sensor1.GetFriendlyName()", "sensor1.GetProperty(MANUFACTURER)",
          "sensor1.GetProperty(MODEL)", "sensor1.SetEventInterest(DATA_UPDATED, 1)", "sensor1.GetState()",
          "sensor1.GetProperty(MIN_REPORT_INTERVAL)", "sensor1.SetEventSink(sink)", "sample(0.5, -0.25, 1)"}},
        {"orientation before HostInit",
         Given::Loaded,
         {Orientation(1), Log(kLog), Init(), Setup(OnSample), Enable(1, 1), Deliver(0.5, -0.25, 1.0)},
         {1, 1},
         Join(kInit, kSetup, kEnabled, Entries{"sample(-0.5, 0.25, 1)"})},
    };
}

// A table runs only if it is listed here. The rows are built when the tests are registered, before
// any of them runs, so the functions that make steps must return work for later and not call an
// export themselves.
std::vector<Row> AllRows() {
    return vsn::testing::AllOf<Row>(
        {NullPointers(), TypeCodeRows(), HandleRows(), OrientationRows(), PeriodRows(), WrongOrders()});
}

// ---- The fixture ----

class HostileInput : public ExportTest, public ::testing::WithParamInterface<Row> {};

TEST_P(HostileInput, GetsItsDefinedResultsAndJournal) {
    const Row& row = GetParam();
    // A fatal failure inside Run would otherwise return only from Run, and the checks below would
    // compare the leftovers of an unfinished row.
    ASSERT_NO_FATAL_FAILURE(Run(row, kLog));
    EXPECT_EQ(g_results, row.results);
    // The match is exact in length and order, so one extra line fails the row and an empty
    // expected journal demands silence. Masked is applied first, which is why expected entries can
    // hold a placeholder such as "<p>" in place of a pointer that differs between runs.
    EXPECT_THAT(Masked(TheJournal().Transcript()), ElementsAreArray(row.journal));
}

// Each row becomes a test of its own, so one failing case does not hide the rest.
INSTANTIATE_TEST_SUITE_P(Exports, HostileInput, ::testing::ValuesIn(AllRows()), vsn::testing::TestName<Row>);

}  // namespace
