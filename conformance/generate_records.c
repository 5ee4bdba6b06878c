/* Writes the conformance records (conformance/records.txt): every record the sensor library's
 * Send exports build for a set of inputs, the receiver library's requests, and hand-made records,
 * each with its meaning derived from the record's layout, and with what the library's
 * SensorMsgHandleMessage does with it. Built on Linux and for Windows, whose outputs must agree
 * byte for byte with each other and with the committed file.
 *
 *   vsn-conformance-records OUTPUT
 *
 * Exits 1, naming the row, when a decoded sample is farther from its input than the receiver
 * library's header promises. */
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vexa_sensor_native.h"
#include "vexa_sensor_receiver.h"

#define RECORD_BYTES 36
#define MAX_BYTES 40

static FILE* g_out;
static int g_failed;

/* The record a Send export built, as it goes on the wire (this machine is little-endian). */
static unsigned char g_sent[RECORD_BYTES];
static int g_sentCount;

static void VSN_CALL Capture(const SensorMsg* msg) {
    memcpy(g_sent, msg, RECORD_BYTES);
    ++g_sentCount;
}

/* What a dispatch did: the callback it made, or the type its log line reported. */
static char g_dispatch[64];

static void VSN_CALL OnEnable(int32_t handle, int32_t enable) {
    snprintf(g_dispatch, sizeof g_dispatch, "enable(%" PRId32 ",%" PRId32 ")", handle, enable);
}

static void VSN_CALL OnPeriod(int32_t handle, uint32_t period) {
    snprintf(g_dispatch, sizeof g_dispatch, "period(%" PRId32 ",%" PRIu32 ")", handle, period);
}

static void VSN_CALL OnLog(const char* line) {
    static const char prefix[] = "SensorMsgHandleMessage Invalid msg type ";
    if (strncmp(line, prefix, sizeof prefix - 1) == 0) {
        snprintf(g_dispatch, sizeof g_dispatch, "invalid(%s)", line + sizeof prefix - 1);
    }
}

static void Dispatch(const unsigned char* bytes, size_t size) {
    SensorMsg msg;
    if (size < RECORD_BYTES) {
        strcpy(g_dispatch, "-");
        return;
    }
    memset(&msg, 0, sizeof msg);
    memcpy(&msg, bytes, RECORD_BYTES);
    strcpy(g_dispatch, "none");
    SensorMsgHandleMessage(&msg);
}

static uint64_t DoubleBits(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

/* The stored millionths as g in decimal, from the integer: "1.000000", "-0.500000", "nan". */
static void PutDecimal(const char* key, int64_t stored) {
    uint64_t magnitude;
    if (stored == INT64_MIN) {
        fprintf(g_out, " %s=nan", key);
        return;
    }
    magnitude = stored > 0 ? (uint64_t)stored : (uint64_t)0 - (uint64_t)stored;
    fprintf(g_out, " %s=%s%" PRIu64 ".%06" PRIu64, key, stored > 0 ? "-" : "", magnitude / 1000000u,
            magnitude % 1000000u);
}

static double Decoded(int64_t stored) { return stored == INT64_MIN ? NAN : (double)-stored / 1000000.0; }

static const char* Status(size_t size, int32_t type) {
    if (size < RECORD_BYTES) return "too-short";
    switch (type) {
        case AccelerometerEvent:
        case Reattach:
        case StopReceiver: return "ok";
        case EnableSensor:
        case DisableSensor:
        case SetSensorPeriod: return "wrong-direction";
        default: return "unknown-type";
    }
}

/* The rest of a row, after its name and source: the bytes, their meaning, the dispatch. The
 * meaning comes from the sensor library's own struct, not from the receiver library. */
static void PutRecord(const unsigned char* bytes, size_t size) {
    SensorMsg msg;
    static const char* const valueKeys[3] = {"x", "y", "z"};
    static const char* const bitsKeys[3] = {"x_bits", "y_bits", "z_bits"};
    size_t index;
    int axis;
    memset(&msg, 0, sizeof msg);
    if (size >= RECORD_BYTES) memcpy(&msg, bytes, RECORD_BYTES);

    fputs(" bytes=", g_out);
    for (index = 0; index < size; ++index) fprintf(g_out, "%02x", bytes[index]);
    fprintf(g_out, " status=%s type=%" PRId32 " handle=%" PRId32, Status(size, msg.type), msg.type, msg.handle);
    for (axis = 0; axis < 3; ++axis) fprintf(g_out, " raw%d=%" PRId64, axis, msg.values[axis]);
    fprintf(g_out, " reserved=%" PRIu32, (uint32_t)msg.reserved);
    for (axis = 0; axis < 3; ++axis) PutDecimal(valueKeys[axis], msg.values[axis]);
    for (axis = 0; axis < 3; ++axis) {
        const double value = Decoded(msg.values[axis]);
        /* One NaN for every NaN row, whatever the C library's NAN is. */
        fprintf(g_out, " %s=%016" PRIx64, bitsKeys[axis],
                value != value ? UINT64_C(0x7ff8000000000000) : DoubleBits(value));
    }
    Dispatch(bytes, size);
    fprintf(g_out, " dispatch=%s\n", g_dispatch);
}

static float FloatOfBits(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* A decoded sample is within 0.000001 g + |x| * 2^-23 of a finite input whose product stays
 * below 2^63, and NaN otherwise. */
static void CheckPrecision(const char* name, uint32_t inputBits, int64_t stored) {
    const double input = FloatOfBits(inputBits);
    const double decoded = Decoded(stored);
    const int representable = isfinite(input) && fabs((double)(float)(FloatOfBits(inputBits) * 1000000.0f)) < 0x1p63;
    if (representable ? !(fabs(decoded - input) < 0.000001 + fabs(input) * 0x1p-23) : decoded == decoded) {
        fprintf(stderr, "vsn-conformance-records: %s: %08" PRIx32 " decodes as %.17g\n", name, inputBits, decoded);
        g_failed = 1;
    }
}

typedef struct SampleRow {
    const char* name;
    uint32_t x, y, z; /* IEEE single bits, what the host passes */
} SampleRow;

static const SampleRow kSamples[] = {
    {"zero", 0x00000000, 0x00000000, 0x00000000},
    {"negative_zero", 0x80000000, 0x80000000, 0x80000000},
    {"one_g_x", 0x3f800000, 0x00000000, 0x00000000},
    {"one_g_y", 0x00000000, 0x3f800000, 0x00000000},
    {"one_g_z", 0x00000000, 0x00000000, 0x3f800000},
    {"minus_one_g_z", 0x00000000, 0x00000000, 0xbf800000},
    {"halves", 0x3f000000, 0xbf000000, 0x00000000},
    {"typical", 0x3c23d70a, 0xbca3d70a, 0x3f7ae148},        /* 0.01, -0.02, 0.98 */
    {"one_millionth", 0x358637bd, 0xb58637bd, 0x00000000},  /* the float product rounds up to 1 */
    {"float_product", 0x410637be, 0xc10637be, 0x3dcccccd},  /* 8.388609: 8388609 in single precision; 0.1 */
    {"above_2_pow_24", 0x418637be, 0xc18637be, 0x00000000}, /* 16.777218 g: a whole product past 2^24 */
    {"subnormals", 0x00000001, 0x807fffff, 0x007fffff},
    {"smallest_normal", 0x00800000, 0x80800000, 0x00000000},
    {"largest", 0x550637bc, 0xd50637bc, 0x00000000},  /* the largest whose product is below 2^63 */
    {"overflow", 0x550637bd, 0xd50637bd, 0x7f7fffff}, /* the next float up, and the largest float */
    {"infinities", 0x7f800000, 0xff800000, 0x00000000},
    {"nans", 0x7fc00000, 0xffc00000, 0x7f800001}, /* quiet, negative, signalling */
};

typedef struct BytesRow {
    const char* name;
    const char* hex;
} BytesRow;

/* Records no export builds: the receiver meets them from a faulty or hostile peer. */
static const BytesRow kHandMade[] = {
    {"empty", ""},
    {"twelve_bytes", "0100000001000000c0bdf0ff"},
    {"thirty_five_bytes", "0100000001000000c0bdf0ffffffffff00000000000000000000000000000000000000"},
    {"forty_bytes", "0100000001000000c0bdf0ffffffffff0000000000000000000000000000000000000000aaaaaaaa"},
    {"reserved_set", "0100000001000000c0bdf0ffffffffff00000000000000000000000000000000efbeadde"},
    {"stored_int64_min", "010000000100000000000000000000000000000000000080000000000000000000000000"},
    {"stored_int64_max", "0100000001000000ffffffffffffff7f0100000000000080010000000000200000000000"},
    {"type_0", "010000000000000000000000000000000000000000000000000000000000000000000000"},
    {"type_3", "010000000300000000000000000000000000000000000000000000000000000000000000"},
    {"type_128", "010000008000000000000000000000000000000000000000000000000000000000000000"},
    {"type_199", "00000000c700000000000000000000000000000000000000000000000000000000000000"},
    {"type_201", "00000000c900000000000000000000000000000000000000000000000000000000000000"},
    {"type_int32_min", "010000000000008000000000000000000000000000000000000000000000000000000000"},
    {"type_minus_one", "01000000ffffffff00000000000000000000000000000000000000000000000000000000"},
    {"period_high_bits", "010000008300000010000000010000000000000000000000000000000000000000000000"},
    {"enable_with_values", "0700000081000000ffffffffffffffff0123456789abcdef0123456789abcdefffffffff"},
};

static size_t ParseHex(const char* hex, unsigned char* bytes) {
    size_t count = 0;
    for (; hex[0] != '\0' && hex[1] != '\0' && count < MAX_BYTES; hex += 2) {
        char pair[3] = {hex[0], hex[1], '\0'};
        bytes[count++] = (unsigned char)strtoul(pair, NULL, 16);
    }
    return count;
}

static void PutSent(void) {
    if (g_sentCount != 1) {
        fprintf(stderr, "vsn-conformance-records: a Send export called the send function %d times\n", g_sentCount);
        g_failed = 1;
    }
    PutRecord(g_sent, RECORD_BYTES);
    g_sentCount = 0;
}

typedef struct HandleRow {
    const char* name;
    int32_t handle;
} HandleRow;

static const HandleRow kHandles[] = {
    {"1", 1}, {"0", 0}, {"minus_1", -1}, {"7", 7}, {"int32_max", INT32_MAX}, {"int32_min", INT32_MIN}};

static void PutRequest(const char* source, const HandleRow* row, const unsigned char* record) {
    fprintf(g_out, "name=%s_%s source=%s handle_in=%" PRId32, source, row->name, source, row->handle);
    PutRecord(record, RECORD_BYTES);
}

int main(int argc, char** argv) {
    static const uint32_t kPeriods[] = {0, 1, 16, 100, 4294967295u};
    unsigned char record[MAX_BYTES];
    size_t index;

    if (argc != 2) {
        fputs("usage: vsn-conformance-records OUTPUT\n", stderr);
        return 2;
    }
    /* Binary: the same bytes, line ends included, from every build. */
    g_out = fopen(argv[1], "wb");
    if (g_out == NULL) {
        perror(argv[1]);
        return 1;
    }
    LoggerSetCallback(OnLog);
    SensorMsgInit(OnEnable, OnPeriod);

    fputs(
        "# The SensorMsg record's conformance rows, written by conformance/generate_records.c from the\n"
        "# sensor library's exports; a receiver's decoder must reproduce every row.\n"
        "#\n"
        "# One row a line, key=value tokens separated by single spaces:\n"
        "#   name     the row's name\n"
        "#   source   accelerometer (x_in y_in z_in: the floats the host passed, IEEE single bits),\n"
        "#            reattach (handle_in), stop: what SensorMsgSend... built for them;\n"
        "#            enable, disable (handle_in), period (handle_in period_in): the receiver's\n"
        "#            request as VsnRecvEncode... builds it; bytes: a hand-made record\n"
        "#   bytes    the record, in hex (36 bytes; fewer in too-short rows; 40 in one row)\n"
        "#   status   ok, too-short, unknown-type or wrong-direction\n"
        "#   type handle raw0 raw1 raw2 reserved   the fields as stored (all 0 when too short)\n"
        "#   x y z    the stored millionths of g, sign inverted back, in decimal; nan for INT64_MIN\n"
        "#   x_bits y_bits z_bits   the decoded doubles' IEEE bits: -raw / 1000000 in double\n"
        "#            precision (7ff8000000000000 for NaN: any NaN matches)\n"
        "#   dispatch what the sensor library's SensorMsgHandleMessage did with the record:\n"
        "#            enable(H,E), period(H,P), invalid(T) for its log line of type T, - when too short\n",
        g_out);

    for (index = 0; index < sizeof kSamples / sizeof kSamples[0]; ++index) {
        const SampleRow* row = &kSamples[index];
        SensorMsgSendAccelerometerEvent(FloatOfBits(row->x), FloatOfBits(row->y), FloatOfBits(row->z), Capture);
        {
            SensorMsg sent;
            memcpy(&sent, g_sent, RECORD_BYTES);
            CheckPrecision(row->name, row->x, sent.values[0]);
            CheckPrecision(row->name, row->y, sent.values[1]);
            CheckPrecision(row->name, row->z, sent.values[2]);
        }
        fprintf(g_out, "name=%s source=accelerometer x_in=%08" PRIx32 " y_in=%08" PRIx32 " z_in=%08" PRIx32, row->name,
                row->x, row->y, row->z);
        PutSent();
    }
    for (index = 0; index < sizeof kHandles / sizeof kHandles[0]; ++index) {
        SensorMsgSendReattach(kHandles[index].handle, Capture);
        fprintf(g_out, "name=reattach_%s source=reattach handle_in=%" PRId32, kHandles[index].name,
                kHandles[index].handle);
        PutSent();
    }
    SensorMsgSendStopReceiver(Capture);
    fputs("name=stop source=stop", g_out);
    PutSent();

    for (index = 0; index < sizeof kHandles / sizeof kHandles[0]; ++index) {
        const HandleRow* row = &kHandles[index];
        VsnRecvEncodeEnable(row->handle, record);
        PutRequest("enable", row, record);
        VsnRecvEncodeDisable(row->handle, record);
        PutRequest("disable", row, record);
    }
    for (index = 0; index < sizeof kPeriods / sizeof kPeriods[0]; ++index) {
        const int32_t handle = index % 2 == 0 ? 1 : -5;
        VsnRecvEncodeSetPeriod(handle, kPeriods[index], record);
        fprintf(g_out, "name=period_%" PRIu32 " source=period handle_in=%" PRId32 " period_in=%" PRIu32,
                kPeriods[index], handle, kPeriods[index]);
        PutRecord(record, RECORD_BYTES);
    }

    for (index = 0; index < sizeof kHandMade / sizeof kHandMade[0]; ++index) {
        const size_t size = ParseHex(kHandMade[index].hex, record);
        fprintf(g_out, "name=%s source=bytes", kHandMade[index].name);
        PutRecord(record, size);
    }

    LoggerSetCallback(NULL);
    if (fflush(g_out) != 0 || ferror(g_out) || fclose(g_out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return g_failed;
}
