// The record's encoding and the message side's exports behind them: builders, senders and the
// dispatcher with its callback slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "log/log_line.h"
#include "msg/msg_dispatch.h"
#include "msg/sensor_msg.h"
#include "support/journal.h"
#include "support/record_bytes.h"
#include "support/table_rows.h"

namespace vsn {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TheJournal;

// Checks the sensor record in both directions. A table of floats pins how an acceleration becomes
// a stored 64-bit integer, with the smallest such integer standing for a product that does not
// fit; no product that fits can negate to it. The fixture then hands static functions to the
// senders, to keep outgoing records as bytes, and installs static callbacks that note what the
// dispatcher makes of incoming ones. All of them write to static vectors, so SetUp clears these,
// the journal and both callback slots before each test.
constexpr std::int64_t kInvalid = std::numeric_limits<std::int64_t>::min();

struct EncodingCase {
    std::string name;
    float g;
    std::int64_t stored;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

// The largest inputs here that still fit are plus and minus 2^43. Once the product reaches 2^63 in
// size, and for infinities and NaN of either sign, the result is kInvalid, so the sign of such an
// input is lost.
const std::vector<EncodingCase> kEncodingCases = {
    {"1", 1.0f, -1000000},
    {"-0.5", -0.5f, 500000},
    {"0", 0.0f, 0},
    {"-0", -0.0f, 0},
    {"1e-6", 0.000001f, -1},            // the float product rounds up to exactly 1.0
    {"8.388609", 8.388609f, -8388609},  // the float product is 8388609.0; in double it would truncate lower
    {"1.5e-6", 0.0000015f, -1},         // 1.5 truncates toward zero
    {"-1.5e-6", -0.0000015f, 1},
    {"2^43", 0x1p43f, -8796093022208000000},  // 2^49 * 15625, exact and below 2^63
    {"-2^43", -0x1p43f, 8796093022208000000},
    {"9.223372e12", 9.223372e12f, kInvalid},  // the float product is exactly 2^63
    {"-9.223372e12", -9.223372e12f, kInvalid},
    {"2^44", 0x1p44f, kInvalid},
    {"infinity", std::numeric_limits<float>::infinity(), kInvalid},
    {"-infinity", -std::numeric_limits<float>::infinity(), kInvalid},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), kInvalid},
    {"-NaN", -std::numeric_limits<float>::quiet_NaN(), kInvalid},
    {"float max", std::numeric_limits<float>::max(), kInvalid},
};

class EncodingCaseTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingCaseTest, SinglePrecisionProductTruncatedAndNegated) {
    EXPECT_EQ(EncodeAcceleration(GetParam().g), GetParam().stored) << GetParam().g;
}

INSTANTIATE_TEST_SUITE_P(Encoding, EncodingCaseTest, ::testing::ValuesIn(kEncodingCases),
                         testing::TestName<EncodingCase>);

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheJournal().Clear();
        sent.clear();
        calls.clear();
        SetLogCallback(testing::JournalLogCallback);
        InstallMessageCallbacks(nullptr, nullptr);
    }
    // The log callback and the slots outlive the fixture; left installed, they would still lead a
    // later test into these functions.
    void TearDown() override {
        SetLogCallback(nullptr);
        InstallMessageCallbacks(nullptr, nullptr);
    }

    // Takes the bytes while the sender is still in its call, so the tests do not need the record
    // to outlive it.
    static void Capture(const SensorMsg* msg) { sent.push_back(Bytes(msg)); }
    static void Enable(std::int32_t handle, std::int32_t enable) {
        calls.push_back({'E', handle, static_cast<std::uint32_t>(enable)});
    }
    static void Period(std::int32_t handle, std::uint32_t period) { calls.push_back({'P', handle, period}); }
    static void OtherEnable(std::int32_t handle, std::int32_t enable) {
        calls.push_back({'e', handle, static_cast<std::uint32_t>(enable)});
    }
    static void OtherPeriod(std::int32_t handle, std::uint32_t period) { calls.push_back({'p', handle, period}); }

    struct Call {
        // Upper case marks the first pair of callbacks, lower case the pair that replaces it.
        char which;
        std::int32_t handle;
        std::uint32_t value;
        bool operator==(const Call&) const = default;
    };
    static inline std::vector<testing::RecordBytes> sent;
    static inline std::vector<Call> calls;
};

TEST_F(MessageTest, SendersBuildEveryDefinedByte) {
    SendAccelerometerEvent(1.0f, -0.5f, 0.0f, Capture);
    SendReattach(-1, Capture);
    SendStopReceiver(Capture);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], testing::Record(1, 1, -1000000, 500000, 0));
    // The handle fills the first four bytes, so -1 is four times 0xFF, and the type starts at the
    // fifth: 2 for a reattach, 200 for a stop, which goes out with handle 0.
    EXPECT_EQ(sent[1], (testing::RecordBytes{0xFF, 0xFF, 0xFF, 0xFF, 2}));
    EXPECT_EQ(sent[2], (testing::RecordBytes{0, 0, 0, 0, 200}));
    EXPECT_THAT(TheJournal().Lines(), IsEmpty());
}

// Bytes 36 to 39 carry no field; they leave zeroed, never as stale stack memory.
std::vector<std::uint8_t> g_tails;
void CaptureTail(const SensorMsg* msg) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(msg);
    g_tails.insert(g_tails.end(), bytes + VSN_SENSOR_MSG_DEFINED_BYTES, bytes + sizeof(SensorMsg));
}

TEST_F(MessageTest, TheAlignmentBytesAfterTheRecordAreZero) {
    g_tails.clear();
    SendAccelerometerEvent(1.0f, 2.0f, 3.0f, CaptureTail);
    SendReattach(5, CaptureTail);
    SendStopReceiver(CaptureTail);
    // Three records with four bytes each make the twelve zeros.
    EXPECT_EQ(g_tails, std::vector<std::uint8_t>(12, 0));
}

TEST_F(MessageTest, SendersWithoutASendFunctionLogAndSendNothing) {
    SendAccelerometerEvent(1.0f, 2.0f, 3.0f, nullptr);
    SendReattach(1, nullptr);
    SendStopReceiver(nullptr);
    EXPECT_THAT(TheJournal().Lines(),
                ElementsAre("SensorMsgSendAccelerometerEvent No send function",
                            "SensorMsgSendReattach No send function", "SensorMsgSendStopReceiver No send function"));
}

// Fills the fields after the first value with -1, so a dispatcher that took its argument from them
// would show a wrong number in the recorded call.
SensorMsg Incoming(std::int32_t handle, std::int32_t type, std::int64_t value0 = 0) {
    SensorMsg msg{};
    msg.handle = handle;
    msg.type = type;
    msg.values[0] = value0;
    msg.values[1] = -1;
    msg.values[2] = -1;
    msg.reserved = -1;
    return msg;
}

TEST_F(MessageTest, EachValidRecordMakesOneCallback) {
    InstallMessageCallbacks(Enable, Period);
    // Enable and disable reach the same callback with 1 or 0, whatever value the record holds, as
    // 0x123456789 and -1 show. A period is the low 32 bits of the first value: 0x100000010 gives
    // 0x10, which is 16, and 0xFFFFFFFF stays unsigned. The handle is passed on unchecked, even
    // -3.
    const SensorMsg records[] = {
        Incoming(7, EnableSensor, 0x123456789),    Incoming(1, DisableSensor, -1), Incoming(1, SetSensorPeriod, 16),
        Incoming(1, SetSensorPeriod, 0x100000010),  // bytes 12 to 15 play no part
        Incoming(-3, SetSensorPeriod, 0xFFFFFFFF),
    };
    for (const SensorMsg& msg : records) HandleReceiverRecord(&msg);
    EXPECT_THAT(calls, ElementsAre(Call{'E', 7, 1}, Call{'E', 1, 0}, Call{'P', 1, 16}, Call{'P', 1, 16},
                                   Call{'P', -3, 0xFFFFFFFF}));
    EXPECT_THAT(TheJournal().Lines(), IsEmpty());
}

TEST_F(MessageTest, ReadsOnlyTheFirstTwelveBytesWhereverTheyLie) {
    InstallMessageCallbacks(Enable, Period);
    // A 12-byte record at an odd address, as a transport buffer may hold it.
    alignas(8) unsigned char buffer[13];
    const std::int32_t fields[3] = {1, SetSensorPeriod, 250};
    // With the array aligned to 8, buffer + 1 is sure to be odd. One byte plus twelve fill all 13,
    // so a read beyond the period would leave the array.
    std::memcpy(buffer + 1, fields, sizeof fields);
    HandleReceiverRecord(reinterpret_cast<const SensorMsg*>(buffer + 1));
    EXPECT_THAT(calls, ElementsAre(Call{'P', 1, 250}));
}

TEST_F(MessageTest, OtherTypesAreLoggedAndIgnored) {
    InstallMessageCallbacks(Enable, Period);
    // 1, 2 and 200 are types that the senders write; 128 and 132 lie just outside 129 and 131, the
    // enable and period types. The last value shows that the type is logged as a signed number.
    for (std::int32_t type : {1, 2, 200, 0, 128, 132, static_cast<std::int32_t>(0x80000000)}) {
        const SensorMsg msg = Incoming(1, type);
        HandleReceiverRecord(&msg);
    }
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(
        TheJournal().Lines(),
        ElementsAre("SensorMsgHandleMessage Invalid msg type 1", "SensorMsgHandleMessage Invalid msg type 2",
                    "SensorMsgHandleMessage Invalid msg type 200", "SensorMsgHandleMessage Invalid msg type 0",
                    "SensorMsgHandleMessage Invalid msg type 128", "SensorMsgHandleMessage Invalid msg type 132",
                    "SensorMsgHandleMessage Invalid msg type -2147483648"));
}

TEST_F(MessageTest, MissingRecordOrCallbackIsLoggedNotCalled) {
    HandleReceiverRecord(nullptr);
    const SensorMsg enable = Incoming(1, EnableSensor);
    const SensorMsg period = Incoming(1, SetSensorPeriod, 16);
    // SetUp left both slots empty, so this record finds no callback. After the install below the
    // slots act separately: the period is still only logged, while the enable gets through.
    HandleReceiverRecord(&enable);
    InstallMessageCallbacks(Enable, nullptr);
    HandleReceiverRecord(&period);
    HandleReceiverRecord(&enable);
    EXPECT_THAT(calls, ElementsAre(Call{'E', 1, 1}));
    EXPECT_THAT(TheJournal().Lines(),
                ElementsAre("SensorMsgHandleMessage No message", "SensorMsgHandleMessage No callback for msg type 129",
                            "SensorMsgHandleMessage No callback for msg type 131"));
}

TEST_F(MessageTest, ASecondInitReplacesBothCallbacks) {
    InstallMessageCallbacks(Enable, Period);
    // Installing overwrites rather than adds: each record below makes one call, and none goes to
    // the first pair.
    InstallMessageCallbacks(OtherEnable, OtherPeriod);
    const SensorMsg enable = Incoming(2, EnableSensor);
    const SensorMsg period = Incoming(2, SetSensorPeriod, 40);
    HandleReceiverRecord(&enable);
    HandleReceiverRecord(&period);
    EXPECT_THAT(calls, ElementsAre(Call{'e', 2, 1}, Call{'p', 2, 40}));
}

}  // namespace
}  // namespace vsn
