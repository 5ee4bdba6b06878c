// Setup when memory runs out: the record, the sink or the registry entry cannot be had. The
// setup gives up cleanly (nothing survives, no exception leaves it) and can be tried again.
//
// This binary replaces the global allocation functions (support/allocation_hooks.h) so that a
// test can make one chosen allocation fail: the nth non-throwing one (the library allocates its
// record and its sink that way), or the next throwing one after a given log line (the
// registry's entry).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "support/allocation_hooks.h"
#include "support/journal.h"

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using testing::TheJournal;

void IgnoreSample(float, float, float) {}

// Journals the line; after the last line of a successful search, the next throwing
// allocation (the registry's entry) fails.
void ArmAfterSearch(const char* line) {
    testing::JournalLogCallback(line);
    if (std::string(line).starts_with("Minimum sample period is")) testing::FailNextThrowingNew();
}

class MemoryExhaustionTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        service().AddSensor();
        ASSERT_EQ(HostInit(), 1);
        TheJournal().Clear();
        serverBefore = ServerCount();
    }
    void TearDown() override {
        testing::StopFailingNew();
        HostTest::TearDown();
    }

    void ExpectNothingHeld() {
        EXPECT_EQ(TheSensorRegistry().FindSensorRecord(1), nullptr);
        EXPECT_EQ(service().sensor(0).refs(), 0);
        EXPECT_EQ(service().collection().refs(), 0);
        EXPECT_EQ(ServerCount(), serverBefore);
    }

    ULONG serverBefore = 0;
};

TEST_F(MemoryExhaustionTest, NoRoomForTheRecord) {
    testing::FailNothrowNew(0);
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    EXPECT_THAT(Masked(TheJournal().Transcript(), E_OUTOFMEMORY),
                ElementsAre("log: HostSetupSensor(1, <p>)", "log: Cannot create SensorRecord: {E}"));
    ExpectNothingHeld();
}

TEST_F(MemoryExhaustionTest, NoRoomForTheSink) {
    testing::FailNothrowNew(1);
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    EXPECT_THAT(Masked(TheJournal().Transcript(), E_OUTOFMEMORY),
                ElementsAre("log: HostSetupSensor(1, <p>)", "log: Cannot create SensorEventHandler: {E}"));
    ExpectNothingHeld();
}

TEST_F(MemoryExhaustionTest, NoRoomForTheRegistryEntryAndThenARetry) {
    SetLogCallback(ArmAfterSearch);
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    EXPECT_EQ(Masked(TheJournal().Lines(), E_OUTOFMEMORY).back(), "Cannot register sensor 1: {E}");
    ExpectNothingHeld();

    SetLogCallback(testing::JournalLogCallback);
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 1);
    EXPECT_EQ(service().sensor(0).refs(), 1);
}

}  // namespace
}  // namespace vsn
