// Setup when memory runs out: the record, the sink or the registry entry cannot be had. The
// setup gives up cleanly (nothing survives, no exception leaves it) and can be tried again.
//
// This binary replaces the global allocation functions so that a test can make one chosen
// allocation fail: the nth non-throwing one (the library allocates its record and its sink
// that way), or the next throwing one after a given log line (the registry's entry).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "support/journal.h"

namespace {

std::atomic<int> g_nothrowCountdown{-1};  // fail when it reaches 0; -1 never
std::atomic<bool> g_failNextThrowing{false};

void* Allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

void* operator new(std::size_t size) {
    if (g_failNextThrowing.exchange(false)) throw std::bad_alloc();
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_nothrowCountdown.load() >= 0 && g_nothrowCountdown.fetch_sub(1) == 0) return nullptr;
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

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
    if (std::string(line).starts_with("Minimum sample period is")) g_failNextThrowing = true;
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
        g_nothrowCountdown = -1;
        g_failNextThrowing = false;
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
    g_nothrowCountdown = 0;
    EXPECT_EQ(HostSetupAccelerometer(IgnoreSample), 0);
    EXPECT_THAT(Masked(TheJournal().Transcript(), E_OUTOFMEMORY),
                ElementsAre("log: HostSetupSensor(1, <p>)", "log: Cannot create SensorRecord: {E}"));
    ExpectNothingHeld();
}

TEST_F(MemoryExhaustionTest, NoRoomForTheSink) {
    g_nothrowCountdown = 1;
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
