// Every PROPVARIANT the library reads is cleared exactly once: the three values of a delivered
// sample, the manufacturer, model and minimum interval of each sensor tried, and a value of a
// type that the platform cannot free (its clear fails and leaves it as it was), which a second
// clear would only fail on again.
//
// Natively only, where this test's executable can put a counting PropVariantClear in front of the
// stand-in's: the platform's own shows neither a clear of a value that holds nothing to free nor
// one that fails.
#ifndef _WIN32

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "com/identifiers.h"
#include "fakes/host_fixture.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "support/journal.h"
#include "support/table_rows.h"

namespace {

std::atomic<ULONG> g_clears{0};

ULONG ClearCount() { return g_clears.load(); }

}  // namespace

// Defined by the executable, so the library linked into it calls this one; it counts, then
// hands the value on to the stand-in's.
extern "C" HRESULT PropVariantClear(PROPVARIANT* value) {
    using Clear = HRESULT (*)(PROPVARIANT*);
    static const Clear next = reinterpret_cast<Clear>(dlsym(RTLD_NEXT, "PropVariantClear"));
    ++g_clears;
    return next(value);
}

namespace vsn {
namespace {

using ::testing::ElementsAre;
using testing::FakeValue;
using testing::HostTest;
using ::testing::IsEmpty;
using testing::SensorProfile;
using testing::TheJournal;

int g_samples = 0;
void CountSample(float, float, float) { ++g_samples; }

// A tag that no PROPVARIANT may carry: the platform cannot free it.
constexpr VARTYPE kUnfreeable = VT_VECTOR | VT_INT;

// ---- The sample path ----

struct SampleCase {
    std::string name;
    std::array<std::optional<FakeValue>, 3> answers = {};  // in place of VT_R8, for each axis
    const char* failingAxis = nullptr;                     // its read fails with E_UNEXPECTED, leaving the value empty
    ULONG clears;
    int samples;
};

void PrintTo(const SampleCase& c, std::ostream* out) { *out << c.name; }

std::vector<SampleCase> SampleCases() {
    const FakeValue text = FakeValue::Text(VT_BSTR, VSN_WIDE("0.5"));
    return {
        {.name = "three numbers", .clears = 3, .samples = 1},
        {.name = "X as R4", .answers = {FakeValue::R4(0.5f)}, .clears = 3, .samples = 1},
        {.name = "Z as R4", .answers = {std::nullopt, std::nullopt, FakeValue::R4(0.5f)}, .clears = 3, .samples = 1},
        // The value that failed holds its string until the holder goes.
        {.name = "X as BSTR", .answers = {text}, .clears = 1, .samples = 0},
        {.name = "Y as BSTR", .answers = {std::nullopt, text}, .clears = 2, .samples = 0},
        {.name = "Z as BSTR", .answers = {std::nullopt, std::nullopt, text}, .clears = 3, .samples = 0},
        // A failed read hands back nothing to clear.
        {.name = "X read fails", .failingAxis = "X", .clears = 0, .samples = 0},
        {.name = "Z read fails", .failingAxis = "Z", .clears = 2, .samples = 0},
    };
}

class SampleClears : public HostTest, public ::testing::WithParamInterface<SampleCase> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_samples = 0;
        service().AddSensor();
        ASSERT_EQ(HostInit(), 1);
        ASSERT_EQ(HostSetupAccelerometer(CountSample), 1);
        HostEnableSensor(1, 1);
        TheJournal().Clear();
    }
    void TearDown() override {
        HostEnableSensor(1, 0);
        HostTest::TearDown();
    }
};

TEST_P(SampleClears, ClearsEachValueReadOnce) {
    const SampleCase& c = GetParam();
    testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0);
    for (int axis = 0; axis < 3; ++axis)
        if (c.answers[axis]) report.AnswerAxis(axis, *c.answers[axis]);
    if (c.failingAxis != nullptr)
        service().script().Fail(std::string("report1.GetSensorValue(") + c.failingAxis + ")", E_UNEXPECTED);
    const ULONG before = ClearCount();
    ASSERT_TRUE(service().sensor(0).DeliverData(&report));
    EXPECT_EQ(ClearCount() - before, c.clears);
    EXPECT_EQ(g_samples, c.samples);
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleClears, ::testing::ValuesIn(SampleCases()), testing::TestName<SampleCase>);

using SampleRun = HostTest;

TEST_F(SampleRun, EverySampleClearsThreeValues) {
    g_samples = 0;
    service().AddSensor();
    ASSERT_EQ(HostInit(), 1);
    ASSERT_EQ(HostSetupAccelerometer(CountSample), 1);
    HostEnableSensor(1, 1);
    testing::FakeDataReport& report = service().MakeReport(0.5, -0.25, 1.0, false);
    const ULONG before = ClearCount();
    for (int i = 0; i < 100; ++i) service().sensor(0).DeliverData(&report);
    EXPECT_EQ(ClearCount() - before, 300u);
    EXPECT_EQ(g_samples, 100);
    HostEnableSensor(1, 0);
}

// ---- Discovery ----

struct DiscoveryCase {
    std::string name;
    std::vector<SensorProfile> sensors;
    std::vector<std::string> failures;  // each fails with E_FAIL
    std::int32_t result;
    ULONG clears;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << c.name; }

SensorProfile InState(std::int32_t state) {
    SensorProfile profile;
    profile.states = {state};
    return profile;
}

SensorProfile Answering(const char* key, FakeValue value) {
    SensorProfile profile;
    profile.answers[key] = std::move(value);
    return profile;
}

std::vector<DiscoveryCase> DiscoveryCases() {
    return {
        {"one sensor", {SensorProfile{}}, {}, 1, 3},
        {"strings as BSTR",
         {[] {
             SensorProfile profile;
             profile.answers["MANUFACTURER"] = FakeValue::Text(VT_BSTR, VSN_WIDE("Acme"));
             profile.answers["MODEL"] = FakeValue::Text(VT_BSTR, VSN_WIDE("M-1"));
             return profile;
         }()},
         {},
         1,
         3},
        // Vendor and model only: the interval of a sensor that is not ready is not read.
        {"a refused sensor, then one used", {InState(SENSOR_STATE_NOT_AVAILABLE), SensorProfile{}}, {}, 1, 5},
        {"no sensor ready", {InState(SENSOR_STATE_ERROR), InState(SENSOR_STATE_NO_DATA)}, {}, 0, 4},
        {"manufacturer unreadable", {SensorProfile{}}, {"sensor1.GetProperty(MANUFACTURER)"}, 1, 3},
        // A failed read of the interval hands back nothing, and its holder has nothing to clear.
        {"interval unreadable", {SensorProfile{}}, {"sensor1.GetProperty(MIN_REPORT_INTERVAL)"}, 0, 2},
        {"interval of another type",
         {Answering("MIN_REPORT_INTERVAL", FakeValue::Text(VT_LPWSTR, VSN_WIDE("16")))},
         {},
         0,
         3},
        {"manufacturer of another type", {Answering("MANUFACTURER", FakeValue::Doubles({1, 2}))}, {}, 1, 3},
    };
}

class DiscoveryClears : public HostTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(DiscoveryClears, ClearsEachValueReadOnce) {
    const DiscoveryCase& c = GetParam();
    for (const SensorProfile& profile : c.sensors) service().AddSensor(profile);
    ASSERT_EQ(HostInit(), 1);
    for (const std::string& call : c.failures) service().script().Fail(call, E_FAIL);
    const ULONG before = ClearCount();
    EXPECT_EQ(HostSetupAccelerometer(CountSample), c.result);
    EXPECT_EQ(ClearCount() - before, c.clears);
}

INSTANTIATE_TEST_SUITE_P(Discovery, DiscoveryClears, ::testing::ValuesIn(DiscoveryCases()),
                         testing::TestName<DiscoveryCase>);

// A ready sensor whose properties come as the test says, with the value's tag only; counted,
// and owned by the test.
class TaggedSensor final : public ISensor {
public:
    VARTYPE vendorTag = VT_EMPTY;
    VARTYPE modelTag = VT_EMPTY;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** place) override {
        if (place != nullptr) *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

    HRESULT STDMETHODCALLTYPE GetID(SENSOR_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCategory(SENSOR_CATEGORY_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetType(SENSOR_TYPE_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* name) override {
        *name = SysAllocString(VSN_WIDE("Tagged"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) override {
        PropVariantInit(value);
        if (SameKey(key, VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL)) {
            value->vt = VT_UI4;
            value->ulVal = 16;
        } else {
            value->vt = SameKey(key, VSN_SENSOR_PROPERTY_MANUFACTURER) ? vendorTag : modelTag;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperties(IPortableDeviceKeyCollection*, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSupportedDataFields(IPortableDeviceKeyCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues*, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SupportsDataField(REFPROPERTYKEY, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(SensorState* state) override {
        *state = SENSOR_STATE_READY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData(ISensorDataReport**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SupportsEvent(REFGUID, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEventInterest(GUID**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetEventInterest(GUID*, ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents*) override { return E_NOTIMPL; }

    std::atomic<long> refs{0};
};

struct UnfreeableCase {
    std::string name;
    VARTYPE vendorTag;
    VARTYPE modelTag;
};

void PrintTo(const UnfreeableCase& c, std::ostream* out) { *out << c.name; }

const std::vector<UnfreeableCase> kUnfreeableCases = {
    {"manufacturer", kUnfreeable, VT_EMPTY},
    {"model", VT_EMPTY, kUnfreeable},
    {"both", kUnfreeable, kUnfreeable},
};

class UnfreeableClears : public HostTest, public ::testing::WithParamInterface<UnfreeableCase> {};

TEST_P(UnfreeableClears, ClearsItOnce) {
    const UnfreeableCase& c = GetParam();
    TaggedSensor sensor;
    sensor.vendorTag = c.vendorTag;
    sensor.modelTag = c.modelTag;
    {
        SensorRecord record;
        record.sensor = ComPtr<ISensor>(&sensor);
        const ULONG before = ClearCount();
        EXPECT_EQ(ConfigureSensor(record, service().manager()), 1);
        // Manufacturer, model and interval: one each.
        EXPECT_EQ(ClearCount() - before, 3u);
        EXPECT_THAT(TheJournal().Lines(), ElementsAre("Trying to configure sensor 'Tagged'",
                                                      "Vendor: (null), Model: (null)", "Minimum sample period is 16"));
    }
    EXPECT_EQ(sensor.refs.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Discovery, UnfreeableClears, ::testing::ValuesIn(kUnfreeableCases),
                         testing::TestName<UnfreeableCase>);

}  // namespace
}  // namespace vsn

#endif
