// The receiver library as a receiver links it (Vexa-Sensor-Receiver, the DLL on Windows): every
// conformance row decoded and every request rebuilt, the stream cut at every kind of boundary,
// null arguments, and the decoding's precision against the sensor library's own encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/table_rows.h"
#include "vexa_sensor_native.h"
#include "vexa_sensor_receiver.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One row of conformance/records.txt: its key=value tokens.
struct Row {
    // A copy of the "name" field, kept for GoogleTest's output.
    std::string name;
    std::map<std::string, std::string> fields;

    // Throws when the row lacks the key, so a misspelt or missing field ends the test instead of
    // reading as empty.
    const std::string& operator[](const std::string& key) const { return fields.at(key); }
    std::int64_t Int(const std::string& key) const { return std::stoll(fields.at(key)); }
    // Reads all 64 bits as unsigned, as needed for the bit patterns of doubles, whose top bit may
    // be set.
    std::uint64_t Hex(const std::string& key) const { return std::stoull(fields.at(key), nullptr, 16); }
};

// GoogleTest names a row by its name rather than by its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Takes two digits a byte: "0aff" gives 10 and 255. An empty string gives no bytes, and an odd
// digit at the end is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

// The test runs in the build folder; the build copies the committed file there.
std::vector<Row> ConformanceRows() {
    // A file that cannot be opened yields no rows and no error here;
    // ConformanceFile.HasEveryKindOfRow is what fails then.
    std::ifstream file("receiver-test/records.txt", std::ios::binary);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        Row row;
        std::istringstream tokens(line);
        std::string token;
        while (tokens >> token) {
            // Splits at the first equals sign, so a value may contain more of them.
            const auto equals = token.find('=');
            row.fields[token.substr(0, equals)] = token.substr(equals + 1);
        }
        row.name = row["name"];
        rows.push_back(row);
    }
    return rows;
}

// The spellings are those of the file's status column. A value outside the enumeration becomes
// "?", which matches none of them.
const char* StatusName(VsnRecvStatus status) {
    switch (status) {
        case VSN_RECV_OK: return "ok";
        case VSN_RECV_TOO_SHORT: return "too-short";
        case VSN_RECV_UNKNOWN_TYPE: return "unknown-type";
        case VSN_RECV_WRONG_DIRECTION: return "wrong-direction";
    }
    return "?";
}

// Compares doubles by their bits, so that 0.0 and -0.0 differ and a result one step off is
// noticed. NaNs are folded into one pattern first, because they can differ in bits and still mean
// the same.
std::uint64_t Bits(double value) {
    if (std::isnan(value)) return 0x7ff8000000000000u;  // the file's one NaN
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Rows whose bytes the receiver's own encoders must be able to produce.
bool IsRequest(const Row& row) {
    return row["source"] == "enable" || row["source"] == "disable" || row["source"] == "period";
}

std::vector<Row> RequestRows() {
    std::vector<Row> rows = ConformanceRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& row) { return !IsRequest(row); }), rows.end());
    return rows;
}

// Two fixtures with nothing in them, so that decoding runs over all the rows and encoding only
// over the requests.
class Conformance : public ::testing::TestWithParam<Row> {};
class ConformanceRequests : public ::testing::TestWithParam<Row> {};

// Expects the fields the row lists whatever the status, so an event that is refused must still be
// filled in as stated.
void ExpectDecodes(const Row& row, const unsigned char* bytes, std::size_t size) {
    VsnRecvEvent event;
    std::memset(&event, 0x5A, sizeof event);  // every field must be written
    const VsnRecvStatus status = VsnRecvDecode(bytes, size, &event);
    EXPECT_STREQ(StatusName(status), row["status"].c_str());
    EXPECT_EQ(event.type, row.Int("type"));
    EXPECT_EQ(event.handle, row.Int("handle"));
    EXPECT_EQ(event.raw[0], row.Int("raw0"));
    EXPECT_EQ(event.raw[1], row.Int("raw1"));
    EXPECT_EQ(event.raw[2], row.Int("raw2"));
    // The file's number is read as signed and narrowed to 32 bits, so it may be written either
    // way.
    EXPECT_EQ(event.reserved, static_cast<std::uint32_t>(row.Int("reserved")));
    EXPECT_EQ(Bits(event.x), row.Hex("x_bits"));
    EXPECT_EQ(Bits(event.y), row.Hex("y_bits"));
    EXPECT_EQ(Bits(event.z), row.Hex("z_bits"));
    // The event is optional: without one the call must reach the same verdict.
    EXPECT_EQ(VsnRecvDecode(bytes, size, nullptr), status) << "the status without an event";
}

TEST_P(Conformance, DecodesAlignedAndNot) {
    const Row& row = GetParam();
    const Bytes bytes = FromHex(row["bytes"]);
    ExpectDecodes(row, bytes.data(), bytes.size());
    // The same bytes again, one position further on, so that at least one of the two addresses is
    // odd. A decoder that relied on alignment would be caught on machines or builds that trap it.
    Bytes shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    ExpectDecodes(row, shifted.data() + 1, bytes.size());
}

TEST_P(ConformanceRequests, AreBuiltByteForByte) {
    const Row& row = GetParam();
    const std::string& source = row["source"];
    const auto handle = static_cast<std::int32_t>(row.Int("handle_in"));
    unsigned char record[VSN_RECV_RECORD_BYTES];
    // A pattern laid down first, so that a byte the encoder leaves unwritten shows up in the
    // comparison.
    std::memset(record, 0x5A, sizeof record);
    if (source == "enable") VsnRecvEncodeEnable(handle, record);
    if (source == "disable") VsnRecvEncodeDisable(handle, record);
    if (source == "period") VsnRecvEncodeSetPeriod(handle, static_cast<std::uint32_t>(row.Int("period_in")), record);
    EXPECT_EQ(Bytes(record, record + sizeof record), FromHex(row["bytes"]));
}

INSTANTIATE_TEST_SUITE_P(Records, Conformance, ::testing::ValuesIn(ConformanceRows()), vsn::testing::TestName<Row>);
INSTANTIATE_TEST_SUITE_P(Records, ConformanceRequests, ::testing::ValuesIn(RequestRows()), vsn::testing::TestName<Row>);

// Guards the tests above against passing on too little: rows lost from the file would otherwise
// just mean fewer tests.
TEST(ConformanceFile, HasEveryKindOfRow) {
    std::map<std::string, int> sources;
    std::map<std::string, int> statuses;
    for (const Row& row : ConformanceRows()) {
        ++sources[row["source"]];
        ++statuses[row["status"]];
    }
    for (const char* source : {"accelerometer", "reattach", "stop", "enable", "disable", "period", "bytes"}) {
        // Looking up a source that did not occur adds it with 0, which fails here.
        EXPECT_GT(sources[source], 0) << source;
    }
    for (const char* status : {"ok", "too-short", "unknown-type", "wrong-direction"}) EXPECT_GT(statuses[status], 0);
}

// ---- The stream ----

struct Collected {
    std::vector<Bytes> records;
};

// Copies the record, so it can be compared after the callback has returned. The context must point
// to a Collected.
void VSN_RECV_CALL Collect(void* context, const unsigned char record[36]) {
    static_cast<Collected*>(context)->records.emplace_back(record, record + VSN_RECV_RECORD_BYTES);
}

struct Chunking {
    std::string name;
    std::vector<std::size_t> sizes;  // repeated until the bytes run out
};

void PrintTo(const Chunking& chunking, std::ostream* out) { *out << chunking.name; }

class StreamChunks : public ::testing::TestWithParam<Chunking> {};

TEST_P(StreamChunks, RecordsComeOutWholeAndInOrder) {
    // 5 * 36 + 7 = 187 bytes: five whole records and a rest that must stay pending.
    Bytes bytes(5 * VSN_RECV_RECORD_BYTES + 7);
    // Multiplying by 7, an odd number, gives no repeat within 256 positions, so all 187 bytes
    // differ and a record cut one byte off cannot look right.
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<unsigned char>(at * 7 + 1);
    VsnRecvStream stream;
    VsnRecvStreamInit(&stream);
    Collected collected;
    std::size_t fed = 0;
    std::size_t returned = 0;
    for (std::size_t chunk = 0; fed < bytes.size(); ++chunk) {
        // Takes the sizes in turn and trims the last to what is left. At least one size in the
        // list must be above zero, or the loop would not end.
        const std::size_t size = std::min(GetParam().sizes[chunk % GetParam().sizes.size()], bytes.size() - fed);
        returned += VsnRecvStreamFeed(&stream, bytes.data() + fed, size, Collect, &collected);
        fed += size;
        // After 37 bytes, for example, one record has been returned and 1 byte is pending.
        ASSERT_EQ(VsnRecvStreamPending(&stream), fed % VSN_RECV_RECORD_BYTES) << "after " << fed << " bytes";
        ASSERT_EQ(returned, fed / VSN_RECV_RECORD_BYTES);
    }
    ASSERT_EQ(collected.records.size(), 5u);
    for (std::size_t record = 0; record < 5; ++record) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(record * VSN_RECV_RECORD_BYTES);
        EXPECT_EQ(collected.records[record], Bytes(first, first + VSN_RECV_RECORD_BYTES)) << "record " << record;
    }
}

// Sizes chosen around the 36 bytes of a record: just short, just over, exactly two, and empty
// feeds between others. The 1000 is trimmed to the 187 there are.
INSTANTIATE_TEST_SUITE_P(Stream, StreamChunks,
                         ::testing::Values(Chunking{"byte_by_byte", {1}}, Chunking{"one_short", {35, 1}},
                                           Chunking{"one_over", {37}}, Chunking{"two_records", {72}},
                                           Chunking{"empty_chunks_between", {0, 10, 0, 30}},
                                           Chunking{"all_at_once", {1000}}, Chunking{"primes", {3, 5, 7, 11, 13}}),
                         vsn::testing::TestName<Chunking>);

TEST(Stream, WithoutACallbackCountsAndDrops) {
    Bytes bytes(2 * VSN_RECV_RECORD_BYTES + 3, 0x11);
    VsnRecvStream stream;
    VsnRecvStreamInit(&stream);
    // 2 * 36 + 3 = 75 bytes: two records counted, 3 bytes kept for the next feed.
    EXPECT_EQ(VsnRecvStreamFeed(&stream, bytes.data(), bytes.size(), nullptr, nullptr), 2u);
    EXPECT_EQ(VsnRecvStreamPending(&stream), 3u);
}

TEST(Stream, AStreamNeverInitialisedStartsAfresh) {
    VsnRecvStream stream;
    std::memset(&stream, 0xFF, sizeof stream);  // count far past a record
    Bytes bytes(VSN_RECV_RECORD_BYTES, 0x22);
    Collected collected;
    // An impossible count is taken as an empty stream, so none of the 0xFF filling may appear in
    // the record.
    EXPECT_EQ(VsnRecvStreamFeed(&stream, bytes.data(), bytes.size(), Collect, &collected), 1u);
    ASSERT_EQ(collected.records.size(), 1u);
    EXPECT_EQ(collected.records[0], bytes);
}

// ---- Null arguments: refused, never a crash ----

TEST(NullArguments, AreRefused) {
    VsnRecvEvent event;
    std::memset(&event, 0x5A, sizeof event);
    EXPECT_EQ(VsnRecvDecode(nullptr, 36, &event), VSN_RECV_TOO_SHORT);
    // The event was filled with 0x5A, so the zeros show that a refused decode still writes it.
    EXPECT_EQ(event.type, 0);
    EXPECT_EQ(event.raw[1], 0);
    EXPECT_EQ(VsnRecvDecode(nullptr, 0, nullptr), VSN_RECV_TOO_SHORT);

    // Nothing to compare: returning is the whole test.
    VsnRecvEncodeEnable(1, nullptr);
    VsnRecvEncodeDisable(1, nullptr);
    VsnRecvEncodeSetPeriod(1, 16, nullptr);

    VsnRecvStreamInit(nullptr);
    const unsigned char byte = 0;
    // The context is null here and below, so Collect would crash if it were called: no record may
    // be delivered.
    EXPECT_EQ(VsnRecvStreamFeed(nullptr, &byte, 1, Collect, nullptr), 0u);
    VsnRecvStream stream;
    VsnRecvStreamInit(&stream);
    EXPECT_EQ(VsnRecvStreamFeed(&stream, nullptr, 5, Collect, nullptr), 0u);
    EXPECT_EQ(VsnRecvStreamFeed(&stream, nullptr, 0, Collect, nullptr), 0u);
    EXPECT_EQ(VsnRecvStreamPending(&stream), 0u);
    const unsigned char part[2] = {1, 2};
    EXPECT_EQ(VsnRecvStreamFeed(&stream, part, sizeof part, Collect, nullptr), 0u);
    // An empty feed must not disturb a record already begun; the two bytes are still pending after
    // it.
    EXPECT_EQ(VsnRecvStreamFeed(&stream, nullptr, 0, Collect, nullptr), 0u) << "with a record begun";
    EXPECT_EQ(VsnRecvStreamPending(&stream), 2u);
    EXPECT_EQ(VsnRecvStreamPending(nullptr), 0u);
}

TEST(StatusText, NamesEveryStatusAndNeverIsNull) {
    EXPECT_STREQ(VsnRecvStatusText(VSN_RECV_OK), "ok");
    for (int status = 0; status <= 4; ++status) {
        const char* text = VsnRecvStatusText(static_cast<VsnRecvStatus>(status));
        // Stops the test before std::string is built from the pointer, which must not be null.
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text), "");
    }
    EXPECT_STREQ(VsnRecvStatusText(static_cast<VsnRecvStatus>(-1)), "not a status");
}

// ---- Precision: what the header promises, for floats the sensor library encodes ----

SensorMsg g_sent;

// The callback has no context argument, so the message goes to a global, which the test reads as
// soon as the send returns.
void VSN_CALL KeepSent(const SensorMsg* msg) { g_sent = *msg; }

TEST(Precision, DecodedSamplesStayWithinTheStatedBound) {
    std::mt19937 random(20261226);  // fixed: a failure is repeatable
    // Any 32 bits at all, so NaNs, infinities and very small numbers occur too.
    std::uniform_int_distribution<std::uint32_t> anyBits;
    for (int sample = 0; sample < 200000; ++sample) {
        std::uint32_t bits = anyBits(random);
        // Every other sample keeps its sign and fraction but gets an exponent field from 0x60 to
        // 0x8F, that is, magnitudes from 2^-31 up to just under 2^17. A field of 127, for
        // instance, gives 96 + 127 % 48 = 127 and so stays between 1 and 2.
        if (sample % 2 == 0) bits = (bits & 0x807FFFFFu) | ((0x60u + (bits >> 23) % 0x30u) << 23);  // near 1 g
        float input;
        std::memcpy(&input, &bits, sizeof input);
        SensorMsgSendAccelerometerEvent(input, 0.0f, 0.0f, KeepSent);
        unsigned char wire[VSN_RECV_RECORD_BYTES];
        std::memcpy(wire, &g_sent, sizeof wire);  // the wire's order is this machine's
        VsnRecvEvent event;
        ASSERT_EQ(VsnRecvDecode(wire, sizeof wire, &event), VSN_RECV_OK);
        const double x = input;
        // Whether the value times a million fits a signed 64-bit integer, with the product rounded
        // to float. 9e12 becomes 9e18 and fits; 1e13 becomes 1e19, past 2^63 (about 9.22e18), and
        // must decode as NaN.
        const bool representable = std::isfinite(x) && std::fabs(static_cast<float>(input * 1000000.0f)) < 0x1p63f;
        if (representable) {
            // One millionth for the fixed-point step, plus a share of the value for the rounding
            // in float: about 0.0000011 at 1, but 0.0078 at 65536, where the second part
            // dominates.
            ASSERT_LT(std::fabs(event.x - x), 0.000001 + std::fabs(x) * 0x1p-23) << std::hex << bits;
        } else {
            ASSERT_TRUE(std::isnan(event.x)) << std::hex << bits;
        }
    }
}

}  // namespace
