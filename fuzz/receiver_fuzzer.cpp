// The receiver library meets whatever a transport delivers. Any bytes, at any offset and
// alignment, must decode to what a plain reading of the little-endian fields gives; a value
// encoded from a float as a host encodes it must decode to within the promised precision; and
// a byte stream fed in chunks of any size must come out as the same bytes cut into records.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vexa_sensor_receiver.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the reference reads fields in the machine's order");
constexpr std::size_t kRecord = VSN_RECV_RECORD_BYTES;

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "receiver fuzzer: %s\n", why);
    std::abort();
}

// The record's fields as they lie in memory, read whole with memcpy.
struct Fields {
    std::int32_t handle, type;
    std::int64_t values[3];
    std::uint32_t reserved;
};
static_assert(sizeof(Fields) == 40, "36 bytes of fields, laid out on 8-byte alignment");

struct Expected {
    VsnRecvStatus status = VSN_RECV_TOO_SHORT;
    Fields fields{};
};

Expected Reference(const std::uint8_t* bytes, std::size_t size) {
    Expected expected;
    if (bytes == nullptr || size < kRecord) return expected;
    std::memcpy(&expected.fields, bytes, kRecord);
    switch (expected.fields.type) {
        case 1:
        case 2:
        case 200: expected.status = VSN_RECV_OK; break;
        case 129:
        case 130:
        case 131: expected.status = VSN_RECV_WRONG_DIRECTION; break;
        default: expected.status = VSN_RECV_UNKNOWN_TYPE;
    }
    return expected;
}

// A decoded axis: NaN for INT64_MIN, else exactly -value / 1000000 (+0 for 0).
void CheckAxis(double decoded, std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::min()) {
        if (!std::isnan(decoded)) Fail("INT64_MIN not decoded as NaN");
        return;
    }
    const double expected = static_cast<double>(-value) / 1000000.0;
    if (std::bit_cast<std::uint64_t>(decoded) != std::bit_cast<std::uint64_t>(expected))
        Fail("an axis decoded to other bits");
}

// Decodes the bytes with and without an event, and checks both against the reference.
void CheckDecode(const std::uint8_t* bytes, std::size_t size) {
    const Expected expected = Reference(bytes, size);
    VsnRecvEvent event;
    std::memset(&event, 0xA5, sizeof event);  // every field must be written, also when too short
    if (VsnRecvDecode(bytes, size, &event) != expected.status) Fail("status differs");
    if (VsnRecvDecode(bytes, size, nullptr) != expected.status) Fail("status differs with a null event");
    const Fields& want = expected.fields;
    if (event.handle != want.handle || event.type != want.type || event.reserved != want.reserved)
        Fail("handle, type or reserved differs");
    const double axes[3] = {event.x, event.y, event.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (event.raw[axis] != want.values[axis]) Fail("a raw value differs");
        CheckAxis(axes[axis], want.values[axis]);
    }
}

// Encodes a float as a host does: the product in single precision, truncated toward zero,
// INT64_MIN for NaN or a magnitude of 2^63 or more, negated (INT64_MIN stays).
std::int64_t HostEncode(float value) {
    const float product = value * 1000000.0f;
    if (std::isnan(product) || std::fabs(product) >= 0x1p63f) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(product);
}

void CheckPrecision(const std::uint8_t* bytes, std::size_t size) {
    float values[3] = {};
    std::memcpy(values, bytes, size < sizeof values ? size : sizeof values);
    Fields fields{1, VSN_RECV_ACCELEROMETER_EVENT, {}, 0};
    for (int axis = 0; axis < 3; ++axis) fields.values[axis] = HostEncode(values[axis]);
    VsnRecvEvent event;
    if (VsnRecvDecode(&fields, kRecord, &event) != VSN_RECV_OK) Fail("an AccelerometerEvent was not accepted");
    const double axes[3] = {event.x, event.y, event.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double x = values[axis];
        const bool representable = std::isfinite(x) && std::fabs(values[axis] * 1000000.0f) < 0x1p63f;
        if (!representable) {
            if (!std::isnan(axes[axis])) Fail("a value with no encoding decoded to a number");
        } else if (!(std::fabs(axes[axis] - x) <= 0.000001 + std::fabs(x) * 0x1p-23)) {
            std::fprintf(stderr, "receiver fuzzer: %.9g decoded as %.17g\n", x, axes[axis]);
            Fail("a decoded value is further from the float than promised");
        }
    }
}

// What the stream's callback checks: each record is the next 36 bytes of the stream.
struct Delivery {
    const std::uint8_t* stream;
    std::size_t records = 0;
};

void OnRecord(void* context, const unsigned char record[36]) {
    auto& delivery = *static_cast<Delivery*>(context);
    if (std::memcmp(record, delivery.stream + delivery.records * kRecord, kRecord) != 0)
        Fail("a record differs from the stream's bytes");
    ++delivery.records;
}

// Byte 0 says how many of the next bytes are chunk sizes (0 to 7, used in turn, each 0 to 75);
// the rest is the stream, fed to one stream that delivers and one that only counts.
void CheckStream(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return;
    const std::size_t sizeCount = bytes[0] % 8 < size ? bytes[0] % 8 : size - 1;
    const std::uint8_t* const sizes = bytes + 1;
    const std::uint8_t* const stream = sizes + sizeCount;
    const std::size_t length = size - 1 - sizeCount;
    bool anyNonzero = false;
    for (std::size_t i = 0; i < sizeCount; ++i) anyNonzero = anyNonzero || sizes[i] % 76 != 0;

    VsnRecvStream delivering, counting;
    VsnRecvStreamInit(&delivering);
    VsnRecvStreamInit(&counting);
    Delivery delivery{stream};
    std::size_t fed = 0, counted = 0;
    for (std::size_t turn = 0; fed < length; ++turn) {
        std::size_t want = anyNonzero ? sizes[turn % sizeCount] % 76 : length - fed;
        if (want > length - fed) want = length - fed;
        // A copy of exactly the chunk, so that a read beyond it shows; a zero-length chunk
        // alternates between a null and a real pointer.
        const std::vector<std::uint8_t> chunk(stream + fed, stream + fed + want);
        const void* const at = want > 0 ? chunk.data() : turn % 2 == 0 ? nullptr : stream + fed;
        const std::size_t before = delivery.records;
        const std::size_t returned = VsnRecvStreamFeed(&delivering, at, want, OnRecord, &delivery);
        if (returned != delivery.records - before) Fail("the count returned is not the records delivered");
        counted += VsnRecvStreamFeed(&counting, at, want, nullptr, nullptr);
        fed += want;
        if (VsnRecvStreamFeed(&delivering, nullptr, 1, OnRecord, &delivery) != 0 ||
            delivery.records != returned + before)
            Fail("null bytes with a nonzero size were taken");
        if (delivery.records != fed / kRecord || counted != fed / kRecord)
            Fail("records counted differ from those fed");
        if (VsnRecvStreamPending(&delivering) != fed % kRecord || VsnRecvStreamPending(&counting) != fed % kRecord)
            Fail("pending is not the bytes of the unfinished record");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The input as a record at every offset, and at an odd address in an exact-size copy.
    for (std::size_t offset = 0; offset <= size; ++offset) CheckDecode(bytes + offset, size - offset);
    std::vector<std::uint8_t> odd(size + 1);
    if (size > 0) std::memcpy(odd.data() + 1, bytes, size);
    CheckDecode(odd.data() + 1, size);
    CheckDecode(nullptr, size);
    CheckPrecision(bytes, size);
    CheckStream(bytes, size);
    return 0;
}
