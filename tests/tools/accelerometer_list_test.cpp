// --list: the accelerometers read from the simulated sensor service in this process through the
// Sensor API, what a sensor would not say among them, and the table and lines made of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/host/accelerometer_list.h"
#include "simulator/simulator.h"

namespace vsn::demo {
namespace {

using Lines = std::vector<std::string>;
using Outcome = AccelerometerListing::Outcome;

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);  // a string given as none

// A null name becomes an absent property, which is not the same as an empty name. Vendor and model
// keep the description's defaults, which the tests below expect as text.
sim::AccelerometerDescription Accelerometer(const WCHAR* name, SensorState state, ULONG minimum) {
    sim::AccelerometerDescription description;
    description.name = name != nullptr ? std::optional<sim::WideString>(name) : std::nullopt;
    description.state = state;
    description.minReportInterval = minimum;
    return description;
}

// One total over all kinds of object, so a test can compare it before and after a listing.
long Alive(const sim::Simulator& service) {
    long alive = 0;
    for (const long count : service.Counts().alive) alive += count;
    return alive;
}

TEST(AccelerometerList, ReadsEverySensorOnOfferAndGivesEveryObjectBack) {
    sim::Simulator service;
    ASSERT_EQ(service.Install(), S_OK);
    ASSERT_EQ(service.AddAccelerometer(Accelerometer(VSN_WIDE("Front"), SENSOR_STATE_NOT_AVAILABLE, 10)), 1);
    sim::AccelerometerDescription unnamed = Accelerometer(nullptr, SENSOR_STATE_ACCESS_DENIED, 100);
    // Gives the second sensor two missing properties, name and model, beside a vendor that can be
    // read.
    unnamed.model.reset();
    ASSERT_EQ(service.AddAccelerometer(unnamed), 2);
    // The last three characters take two, three and four bytes in UTF-8, and the last one is a
    // surrogate pair in UTF-16.
    ASSERT_EQ(service.AddAccelerometer(Accelerometer(VSN_WIDE("Lid \u00e9\u2192\U0001F600"), SENSOR_STATE_READY, 16)),
              3);

    // The service's own objects: its class objects, and the sensors it offers.
    const long before = Alive(service);
    const AccelerometerListing listing = ListAccelerometers();
    // Checked while the listing is still in scope, so the listing may keep values but no live
    // sensor objects.
    EXPECT_EQ(Alive(service), before);
    ASSERT_EQ(listing.outcome, Outcome::Listed);
    ASSERT_EQ(listing.sensors.size(), 3u);
    const AccelerometerInfo& front = listing.sensors[0];
    EXPECT_EQ(front.name.value, "Front");
    EXPECT_EQ(front.vendor.value, "Vexa-Sensor-Native simulator");
    EXPECT_EQ(front.model.value, "Tumbling 1 g, 3 axes");
    EXPECT_EQ(front.state.value, SENSOR_STATE_NOT_AVAILABLE);
    EXPECT_EQ(front.minimumIntervalMs.value, 10u);
    const AccelerometerInfo& second = listing.sensors[1];
    // A property that could not be read has no value and carries the status that says why; the
    // sensor itself stays in the list.
    EXPECT_FALSE(second.name.value);
    EXPECT_EQ(second.name.status, kNotFound);
    EXPECT_FALSE(second.model.value);
    EXPECT_EQ(second.model.status, kNotFound);
    EXPECT_EQ(second.state.value, SENSOR_STATE_ACCESS_DENIED);
    EXPECT_EQ(listing.sensors[2].name.value, "Lid \xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80");

    // The name column is 14 characters wide, the length of "? (0x80070490)", with two spaces after
    // it. The third name has 7 characters in 13 bytes, so 9 spaces follow it.
    EXPECT_EQ(
        ListingLines(listing),
        (Lines{"3 accelerometers:",
               "  #  name            vendor                        model                 state          minimum "
               "interval",
               "  1  Front           Vexa-Sensor-Native simulator  Tumbling 1 g, 3 axes  not available  10 ms",
               "  2  ? (0x80070490)  Vexa-Sensor-Native simulator  ? (0x80070490)        access denied  100 ms",
               // Aligned by characters, not by the bytes of their UTF-8.
               "  3  Lid \xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80         Vexa-Sensor-Native simulator  Tumbling 1 g, 3 "
               "axes  ready          16 ms"}));
}

TEST(AccelerometerList, SaysWhyThereIsNone) {
    // Called before this test installs a simulator. Only the outcome and the single line are
    // checked here; the wording is checked in the table at the end.
    const AccelerometerListing noService = ListAccelerometers();
    EXPECT_EQ(noService.outcome, Outcome::NoService);
    EXPECT_EQ(ListingLines(noService).size(), 1u);

    sim::Simulator service;
    ASSERT_EQ(service.Install(), S_OK);
    EXPECT_EQ(ListAccelerometers().outcome, Outcome::NoneOffered);
    ASSERT_EQ(service.AddAccelerometer({}), 1);
    const long before = Alive(service);
    // Each failure is set for the first call only, so one listing meets both and later reads
    // succeed.
    ASSERT_TRUE(service.failures().Fail("ISensor::GetState", E_FAIL, 1));
    ASSERT_TRUE(service.failures().Fail("ISensor::GetProperty", E_FAIL, 1));  // the vendor, the first read
    const AccelerometerListing listing = ListAccelerometers();
    ASSERT_EQ(listing.sensors.size(), 1u);
    EXPECT_EQ(listing.sensors[0].state.status, E_FAIL);
    EXPECT_FALSE(listing.sensors[0].state.value);
    EXPECT_FALSE(listing.sensors[0].vendor.value);
    // Read after the vendor, whose failure used up the scripted one: a failed property does not
    // stop the reads that follow.
    EXPECT_EQ(listing.sensors[0].model.value, "Tumbling 1 g, 3 axes");
    // The sensor is still on offer, so a refused search must come out as Failed and not as
    // NoneOffered.
    ASSERT_TRUE(service.failures().Fail("ISensorManager::GetSensorsByType", E_ACCESSDENIED, 1));
    const AccelerometerListing failed = ListAccelerometers();
    EXPECT_EQ(failed.outcome, Outcome::Failed);
    EXPECT_EQ(ListingLines(failed),
              Lines{"the accelerometers cannot be listed: ISensorManager::GetSensorsByType answered 0x80070005"});
    // Covers both listings since the baseline, including the one that broke off.
    EXPECT_EQ(Alive(service), before);

    // Listings filled in by hand, so the wording is tested without a service. The NoneOffered row
    // has a null call name and a status, and its line shows neither.
    const struct {
        AccelerometerListing listing;
        const char* line;
    } rows[] = {
        {{Outcome::NoService, "CoCreateInstance(SensorManager)", static_cast<HRESULT>(0x80040154), {}},
         "no accelerometer: the platform has no sensor service here (CoCreateInstance(SensorManager) answered "
         "0x80040154)"},
        {{Outcome::NoneOffered, nullptr, kNotFound, {}}, "no accelerometer: the sensor service offers none"},
        {{Outcome::Failed, "ISensorCollection::GetAt", E_POINTER, {}},
         "the accelerometers cannot be listed: ISensorCollection::GetAt answered 0x80004003"},
    };
    for (const auto& row : rows) EXPECT_EQ(ListingLines(row.listing), Lines{row.line});
}

// The states 6 and -1 lie outside the named ones and are spelt with their number, so an unknown
// state still gives readable text.
TEST(AccelerometerList, NamesTheStatesAndSpellsUtf16InUtf8) {
    const struct {
        std::int32_t state;
        const char* name;
    } states[] = {{0, "ready"},         {1, "not available"}, {2, "no data"}, {3, "initializing"},
                  {4, "access denied"}, {5, "error"},         {6, "state 6"}, {-1, "state -1"}};
    for (const auto& row : states) EXPECT_EQ(SensorStateName(row.state), row.name) << row.state;

    // Written as arrays because a string literal cannot name a lone surrogate. Here 0xD83D is
    // followed by 'b' instead of a low surrogate: it becomes U+FFFD, and the 'b' must survive.
    const WCHAR loneHigh[] = {'a', 0xD83D, 'b', 0};
    const WCHAR loneLow[] = {0xDE00, 0};
    // The code points sit at the edges of the encoding: U+07FF is the last of two bytes, U+0800
    // the first of three, U+FFFF the last of three and U+10FFFF the last of all. The expected "b"
    // has a literal of its own because a hex escape takes in every hex digit after it, so "\xBDb"
    // would be a single escape.
    const struct {
        const WCHAR* text;
        const char* utf8;
    } texts[] = {
        {VSN_WIDE(""), ""},
        {VSN_WIDE("plain"), "plain"},
        {VSN_WIDE("\u00e9\u07ff\u0800\uffff"), "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {VSN_WIDE("\U0001F600\U0010FFFF"), "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {loneHigh,
         "a\xEF\xBF\xBD"
         "b"},
        {loneLow, "\xEF\xBF\xBD"},
    };
    // Where WCHAR has 16 bits, U+1F600 arrives as 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, which is F0 9F 98 80 in UTF-8.
    for (const auto& row : texts) EXPECT_EQ(Utf8(row.text), row.utf8);
}

}  // namespace
}  // namespace vsn::demo
