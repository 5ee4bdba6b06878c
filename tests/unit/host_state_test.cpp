// HostInit, HostSetOrientation and the SensorRegistry, through the fake sensor service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "support/journal.h"
#include "support/table_rows.h"

#ifndef _WIN32
#include "standin/testing.h"
#endif

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using testing::TheJournal;

// Checks the process-wide host state from outside: the stored orientation, the slot holding the
// sensor manager, and the registry that maps handles to records. The HostInit tests script the
// outcome of CoCreateInstance, then compare the journal, the slot's pointer and the manager's
// reference count. The registry test needs no service and works on a local SensorRegistry.
struct OrientationCase {
    std::string name;
    std::uint32_t given;
    std::uint32_t stored;
};

void PrintTo(const OrientationCase& c, std::ostream* out) { *out << c.name; }

// 4 is the first value out of range. 0x80000000 is negative when read as signed, so a signed `<=
// 3` check would let it through.
const std::vector<OrientationCase> kOrientationCases = {
    {"0", 0, 0},
    {"1", 1, 1},
    {"2", 2, 2},
    {"3", 3, 3},
    {"4", 4, 0},
    {"0x80000000", 0x80000000u, 0},
    {"4294967295", 4294967295u, 0},
};

class HostSetOrientationCase : public ::testing::TestWithParam<OrientationCase> {
protected:
    // DisplayOrientation outlives the test, so it is put back for those that follow.
    void TearDown() override { HostSetOrientation(0); }
};

// Set to 3 first, so that a value ignored rather than stored shows.
TEST_P(HostSetOrientationCase, StoresZeroToThreeAndZeroForAnythingElse) {
    const OrientationCase& c = GetParam();
    HostSetOrientation(3);
    HostSetOrientation(c.given);
    EXPECT_EQ(DisplayOrientation.load(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(HostSetOrientation, HostSetOrientationCase, ::testing::ValuesIn(kOrientationCases),
                         testing::TestName<OrientationCase>);

using HostInitTest = HostTest;

TEST_F(HostInitTest, SuccessLogsOnlyItsEntryLineAndFillsTheSlot) {
    EXPECT_EQ(HostInit(), 1);
    EXPECT_THAT(TheJournal().Transcript(), ElementsAre("log: HostInit()", "CoCreateInstance(SensorManager)"));
    EXPECT_EQ(TheSensorManagerSlot().Get().get(), static_cast<ISensorManager*>(&service().manager()));
    // The one reference left is the slot's; the pointer returned by Get() above was a temporary
    // and has released its own.
    EXPECT_EQ(service().manager().refs(), 1);
}

// The fake hands out the same manager both times, so a replaced reference that was not released
// would show as 2.
TEST_F(HostInitTest, ASecondCallReleasesTheManagerItReplaces) {
    ASSERT_EQ(HostInit(), 1);
    ASSERT_EQ(HostInit(), 1);
    EXPECT_EQ(service().manager().refs(), 1);
}

TEST_F(HostInitTest, FailureLogsTheStatusEmptiesTheSlotAndLeavesTheApartment) {
    // Fills the slot first, so that the failing call has something to empty.
    ASSERT_EQ(HostInit(), 1);
    TheJournal().Clear();
    service().script().Fail("CoCreateInstance(SensorManager)", E_ACCESSDENIED);
#ifndef _WIN32
    // Taken after the successful call, whose join must survive the failed one.
    const ULONG joins = StandinJoinCount();
#endif
    EXPECT_EQ(HostInit(), 0);
    EXPECT_THAT(TheJournal().Lines(),
                ElementsAre("HostInit()", "Cannot create instance of SensorManager: " + Text(E_ACCESSDENIED)));
    EXPECT_EQ(TheSensorManagerSlot().Get().get(), nullptr);
    EXPECT_EQ(service().manager().refs(), 0);
#ifndef _WIN32
    EXPECT_EQ(StandinJoinCount(), joins) << "the join of the failed call is undone, and only that";
#endif
}

#ifndef _WIN32
// A join that answered RPC_E_CHANGED_MODE added nothing, so undoing it would take away the
// thread's own join and leave 0 instead of 1.
TEST_F(HostInitTest, AFailedCallOnAThreadOfAnotherApartmentDoesNotLeaveIt) {
    service().script().Fail("CoCreateInstance(SensorManager)", E_FAIL);
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(HostInit(), 0);  // its own join answers RPC_E_CHANGED_MODE
        EXPECT_EQ(StandinJoinCount(), 1u);
        CoUninitialize();
    }).join();
}
#endif

// As HostSetupAccelerometer registers: BeginSetup, then the guard, which registers `record`, or
// without one ends the setup on its way out, as a failed setup does.
void SetUpHandle(SensorRegistry& registry, std::int32_t handle, SensorRecord* record) {
    ASSERT_EQ(registry.BeginSetup(handle), SensorRegistry::Setup::Begun) << handle;
    SetupInProgress setup(registry, handle);
    if (record != nullptr) setup.Register(record);
}

TEST(SensorRegistry, FindsOnlyTheExactHandleWithARecord) {
    SensorRegistry registry;
    EXPECT_EQ(registry.FindSensorRecord(1), nullptr);
    SensorRecord record;
    SetUpHandle(registry, 1, &record);
    SetUpHandle(registry, 3, nullptr);
    EXPECT_EQ(registry.FindSensorRecord(1), &record);
    for (std::int32_t handle : {0, -1, 2, 3, INT32_MIN, INT32_MAX})
        EXPECT_EQ(registry.FindSensorRecord(handle), nullptr) << handle;
    // A setup that registered nothing leaves the handle to a later one.
    SensorRecord later;
    // SetUpHandle insists on Begun, so this also proves that the guard ended the earlier, empty
    // setup.
    SetUpHandle(registry, 3, &later);
    EXPECT_EQ(registry.FindSensorRecord(3), &later);
}

}  // namespace
}  // namespace vsn
