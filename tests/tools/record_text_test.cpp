// What the demo's receiver prints and writes for each record, and the requests it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "demo/host/receiver_commands.h"
#include "demo/view/record_text.h"
#include "demo/view/wire_format.h"

namespace vsn::demo {
namespace {

// A record as the library builds it, decoded as the demo's receiver decodes it.
VsnRecvEvent Decoded(const SensorMsg& msg) { return DecodeRecord(WireBytes(msg)); }

// The wire holds millionths of a g with the sign reversed: -4521 prints as +0.004521. The lowest
// 64-bit value stands for no number and prints as nan, padded to the same width. A period is the
// low 32 bits, so 0x100000010 gives 16. The name fills 20 columns, also for an unknown type such
// as 77, which keeps the handles aligned.
TEST(RecordText, DecodesEachTypeIntoOneAlignedLine) {
    const struct {
        SensorMsg msg;
        const char* line;
    } rows[] = {
        {{1, AccelerometerEvent, {-1000000, 500000, 0}, 0},
         "AccelerometerEvent  handle 1  x +1.000000 g  y -0.500000 g  z +0.000000 g"},
        {{1, AccelerometerEvent, {-4521, -10002, 999812}, 0},
         "AccelerometerEvent  handle 1  x +0.004521 g  y +0.010002 g  z -0.999812 g"},
        {{1, AccelerometerEvent, {std::numeric_limits<std::int64_t>::min(), 0, 0}, 0},
         "AccelerometerEvent  handle 1  x       nan g  y +0.000000 g  z +0.000000 g"},
        {{1, EnableSensor, {}, 0}, "EnableSensor        handle 1"},
        {{1, DisableSensor, {}, 0}, "DisableSensor       handle 1"},
        {{1, SetSensorPeriod, {0x100000010, 0, 0}, 0}, "SetSensorPeriod     handle 1  period 16 ms"},
        {{1, SetSensorPeriod, {4294967295, 0, 0}, 0}, "SetSensorPeriod     handle 1  period 4294967295 ms"},
        {{-1, Reattach, {}, 0}, "Reattach            handle -1"},
        {{0, StopReceiver, {}, 0}, "StopReceiver        handle 0"},
        {{3, 77, {}, 0}, "type 77             handle 3"},
    };
    for (const auto& row : rows) EXPECT_EQ(DescribeRecord(Decoded(row.msg)), row.line);
}

TEST(RecordText, WritesTheLineIntoABufferAndCutsItAtTheBuffersEnd) {
    const VsnRecvEvent sample = Decoded({1, AccelerometerEvent, {-1000000, 500000, 0}, 0});
    const std::string whole = DescribeRecord(sample);
    // The sizes step through the edges: 1 has room for the terminator alone, 8 and 20 cut the
    // line, whole.size() loses just the last character, and one more fits exactly.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{8}, std::size_t{20}, whole.size(), whole.size() + 1, kRecordTextChars}) {
        // The filler makes a missing terminator visible, since the buffer would still hold '#' at
        // that place.
        std::string buffer(size, '#');
        const std::size_t length = WriteRecordText(sample, buffer.data(), size);
        // The length returned leaves out the terminator and counts what was written, not what was
        // wanted. This line has 73 characters, so a buffer of 8 gives 7 and one of 73 gives 72.
        EXPECT_EQ(length, std::min(whole.size(), size - 1)) << size;
        EXPECT_EQ(buffer[length], '\0') << size;
        EXPECT_EQ(buffer.substr(0, length), whole.substr(0, length)) << size;
    }
    // With size 0 there is no room even for the terminator, so the buffer must stay as it was.
    // This case is apart from the loop because size - 1 would wrap around there.
    char untouched = '#';
    EXPECT_EQ(WriteRecordText(sample, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST(RecordText, DecodingUndoesTheLibrarysEncoding) {
    const VsnRecvEvent record = Decoded({1, AccelerometerEvent, {-1000000, 500000, 0}, 0});
    // Exact comparison is sound here: 1.0 and -0.5 have exact binary forms.
    EXPECT_EQ(record.x, 1.0);
    EXPECT_EQ(record.y, -0.5);
    EXPECT_EQ(record.z, 0.0);
    // Since -0.0 == 0.0, the line above can't tell them apart. Reversing the sign of a zero could
    // yield -0.0, which would print with a minus.
    EXPECT_FALSE(std::signbit(record.z));
    EXPECT_TRUE(std::isnan(Decoded({1, AccelerometerEvent, {std::numeric_limits<std::int64_t>::min(), 0, 0}, 0}).x));
}

TEST(RecordText, RequestsSetEveryDefinedByte) {
    // The largest 32-bit period must widen to the 64-bit value as 4294967295; sign extension would
    // make it -1.
    const SensorMsg period = FromWireBytes(PeriodRequest(1, 4294967295u));
    EXPECT_EQ(period.handle, 1);
    EXPECT_EQ(period.type, SetSensorPeriod);
    EXPECT_EQ(period.values[0], 4294967295ll);
    // The fields a period request doesn't use must be zero, since records are compared as whole
    // byte sequences.
    EXPECT_EQ(period.values[1], 0);
    EXPECT_EQ(period.values[2], 0);
    EXPECT_EQ(period.reserved, 0);
    EXPECT_EQ(FromWireBytes(EnableRequest(1)).type, EnableSensor);
    EXPECT_EQ(FromWireBytes(DisableRequest(7)).handle, 7);
    EXPECT_EQ(FromWireBytes(DisableRequest(7)).type, DisableSensor);
}

TEST(WireFormat, LaysOutTheThirtySixBytesLittleEndian) {
    // The values are chosen for their bytes: 0x0102030405060708 has eight different ones, so a
    // wrong order shows; -2 and -1 show two's complement, at four and eight bytes. The handle and
    // type take four bytes each, the three values eight each and the reserved field four: 36.
    const SensorMsg msg = {-2, AccelerometerEvent, {0x0102030405060708, -1, 1}, 0};
    const auto bytes = WireBytes(msg);
    const std::uint8_t expected[36] = {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0,    0,    0,    0x08, 0x07, 0x06, 0x05,
                                       0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x01, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
    EXPECT_EQ(bytes.size(), 36u);

    // The way back is checked field by field, so a fault in reading is told apart from one in
    // writing.
    const SensorMsg back = FromWireBytes(bytes);
    EXPECT_EQ(back.handle, msg.handle);
    EXPECT_EQ(back.type, msg.type);
    for (int value = 0; value < 3; ++value) EXPECT_EQ(back.values[value], msg.values[value]) << value;
    EXPECT_EQ(back.reserved, msg.reserved);
}

TEST(ReceiverCommands, ParsesEachRequestAndRefusesTheRestWithOneLine) {
    using Kind = Command::Kind;
    // An empty error means the line was accepted, and a refused line leaves the value at 0. The
    // lines are string_views with a length given where they hold a NUL, as a plain literal would
    // end there. 4294967296 is one past the 32-bit range and must be refused, not wrapped to 0.
    // Commands are case-sensitive, so "Enable" is unknown. In the last row the NUL isn't blank
    // space, so it counts as something after 'status'.
    const struct {
        std::string_view line;
        Kind kind;
        std::uint32_t value;
        const char* error;
    } rows[] = {
        {"enable", Kind::Enable, 0, ""},
        {"  disable \r", Kind::Disable, 0, ""},
        {"period 20", Kind::Period, 20, ""},
        {"period\t4294967295", Kind::Period, 4294967295u, ""},
        {"orientation 3", Kind::Orientation, 3, ""},
        {"quit", Kind::Quit, 0, ""},
        {"exit", Kind::Quit, 0, ""},
        {"help", Kind::Help, 0, ""},
        {"status", Kind::Status, 0, ""},
        {"wait 250", Kind::Wait, 250, ""},
        {"wait 0", Kind::Wait, 0, ""},
        {" wait\t4294967295 ", Kind::Wait, 4294967295u, ""},
        {"", Kind::Blank, 0, ""},
        {"   ", Kind::Blank, 0, ""},
        {"period", Kind::Invalid, 0, "'period' takes a number of milliseconds, from 0 to 4294967295"},
        {"period -1", Kind::Invalid, 0, "'period' takes a number of milliseconds, from 0 to 4294967295"},
        {"period 4294967296", Kind::Invalid, 0, "'period' takes a number of milliseconds, from 0 to 4294967295"},
        {"period 5 6", Kind::Invalid, 0, "'period' takes a number of milliseconds, from 0 to 4294967295"},
        {"orientation 4", Kind::Invalid, 0, "'orientation' takes 0, 1, 2 or 3"},
        {"enable now", Kind::Invalid, 0, "'enable' takes nothing after it"},
        {"status now", Kind::Invalid, 0, "'status' takes nothing after it"},
        {"wait", Kind::Invalid, 0, "'wait' takes a number of milliseconds, from 0 to 4294967295"},
        {"wait 1.5", Kind::Invalid, 0, "'wait' takes a number of milliseconds, from 0 to 4294967295"},
        {"wait 4294967296", Kind::Invalid, 0, "'wait' takes a number of milliseconds, from 0 to 4294967295"},
        {"Enable", Kind::Invalid, 0, "unknown command 'Enable'"},
        {"jump 3", Kind::Invalid, 0, "unknown command 'jump'"},
        // What is quoted has its control characters escaped: the line stays whole.
        {std::string_view("x\0y", 3), Kind::Invalid, 0, "unknown command 'x\\0y'"},
        {"\x1B[2Jquit", Kind::Invalid, 0, "unknown command '\\x1B[2Jquit'"},
        {std::string_view("status \0", 8), Kind::Invalid, 0, "'status' takes nothing after it"},
    };
    for (const auto& row : rows) {
        // Kind, value and error are compared for each row, so a refused line that still carried a
        // number would fail.
        const Command command = ParseCommand(row.line);
        EXPECT_EQ(command.kind, row.kind) << row.line;
        EXPECT_EQ(command.value, row.value) << row.line;
        EXPECT_EQ(command.error, row.error) << row.line;
    }
}

}  // namespace
}  // namespace vsn::demo
