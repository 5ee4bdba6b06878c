// The simulated value set: a property bag that keeps copies, the way the library's
// SetSensorPeriod and the sensor's SetProperties use it.
#include <gtest/gtest.h>

#include <string>

#include "com/com_holders.h"
#include "com/identifiers.h"
#include "simulator/simulated_values.h"
#include "simulator/simulator_ids.h"

namespace vsn {
namespace {

class SimulatedValueSet : public ::testing::Test {
protected:
    // Declared before the value set because members are initialised in order and the set is made
    // with this census. The fixture's own share keeps the counts readable after the set is gone.
    std::shared_ptr<sim::Census> census_ = std::make_shared<sim::Census>();
    ComPtr<sim::SimulatedValues> values_ = sim::MakeComObject<sim::SimulatedValues>(census_);
};

// Two distinct keys are all the tests need from these. The set does not tie a key to a type, and
// the model key holds a string in one test and an interface in another.
const PROPERTYKEY kInterval = VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL;
const PROPERTYKEY kModel = VSN_SENSOR_PROPERTY_MODEL;

TEST_F(SimulatedValueSet, KeepsEachKeyOnceInTheOrderFirstSet) {
    EXPECT_EQ(values_->SetUnsignedIntegerValue(kInterval, 16), S_OK);
    EXPECT_EQ(values_->SetStringValue(kModel, VSN_WIDE("VX")), S_OK);
    // Setting a key again changes its value in place: the count stays 2, and index 0 still gives
    // the interval, now 50 instead of 16.
    EXPECT_EQ(values_->SetUnsignedIntegerValue(kInterval, 50), S_OK);  // replaces
    DWORD count = 0;
    EXPECT_EQ(values_->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    PROPERTYKEY key{};
    PropVariant value;
    ASSERT_EQ(values_->GetAt(0, &key, value.Put()), S_OK);
    EXPECT_TRUE(SameKey(key, kInterval));
    EXPECT_EQ(value.get().vt, VT_UI4);
    EXPECT_EQ(value.get().ulVal, 50u);
    // With two entries the last valid index is 1, so 2 is the first one out of range.
    EXPECT_EQ(values_->GetAt(2, &key, value.Put()), E_INVALIDARG);
}

TEST_F(SimulatedValueSet, HandsOutCopiesAndChecksTypes) {
    ASSERT_EQ(values_->SetStringValue(kModel, VSN_WIDE("Tumbler")), S_OK);
    LPWSTR text = nullptr;
    ASSERT_EQ(values_->GetStringValue(kModel, &text), S_OK);
    EXPECT_EQ(std::basic_string<WCHAR>(text), std::basic_string<WCHAR>(VSN_WIDE("Tumbler")));
    // Writing into the returned string would change the stored one if the set handed out its own
    // buffer; the second read must still start with T. Each string fetched is a separate
    // allocation that the caller frees.
    text[0] = 'X';  // the caller's own copy
    CoTaskMemFree(text);
    ASSERT_EQ(values_->GetStringValue(kModel, &text), S_OK);
    EXPECT_EQ(static_cast<int>(text[0]), 'T');
    CoTaskMemFree(text);

    ULONG number = 0;
    // A key that is present with another type is told apart from one that is absent. The interval
    // was not set here, so the null pointer in the last call must be noticed ahead of the missing
    // key.
    EXPECT_EQ(values_->GetUnsignedIntegerValue(kModel, &number), sim::kTypeMismatch);
    EXPECT_EQ(values_->GetUnsignedIntegerValue(kInterval, &number), sim::kNotFound);
    EXPECT_EQ(values_->GetUnsignedIntegerValue(kInterval, nullptr), E_POINTER);
}

// One key for each kind, so that no setter overwrites another's value. The 64-bit numbers need
// more than 32 bits and 4294967295 is the largest ULONG, so a value cut short or kept with the
// wrong sign would not come back equal.
TEST_F(SimulatedValueSet, RoundTripsEveryScalarKind) {
    const PROPERTYKEY a{VSN_SENSOR_PROPERTY_FMTID, 100}, b{VSN_SENSOR_PROPERTY_FMTID, 101},
        c{VSN_SENSOR_PROPERTY_FMTID, 102}, d{VSN_SENSOR_PROPERTY_FMTID, 103}, e{VSN_SENSOR_PROPERTY_FMTID, 104},
        f{VSN_SENSOR_PROPERTY_FMTID, 105}, g{VSN_SENSOR_PROPERTY_FMTID, 106}, h{VSN_SENSOR_PROPERTY_FMTID, 107};
    EXPECT_EQ(values_->SetSignedIntegerValue(a, -7), S_OK);
    EXPECT_EQ(values_->SetUnsignedLargeIntegerValue(b, 0x123456789ull), S_OK);
    EXPECT_EQ(values_->SetSignedLargeIntegerValue(c, -0x123456789ll), S_OK);
    EXPECT_EQ(values_->SetFloatValue(d, 1.5f), S_OK);
    // The failure code is only the value being stored; the call itself still returns S_OK.
    EXPECT_EQ(values_->SetErrorValue(e, E_ACCESSDENIED), S_OK);
    EXPECT_EQ(values_->SetBoolValue(f, TRUE), S_OK);
    EXPECT_EQ(values_->SetGuidValue(g, VSN_SENSOR_TYPE_ACCELEROMETER_3D), S_OK);
    EXPECT_EQ(values_->SetUnsignedIntegerValue(h, 4294967295u), S_OK);
    // Every variable starts at something other than the value expected, so a getter that reports
    // success without writing is caught.
    LONG i4 = 0;
    ULONGLONG u8 = 0;
    LONGLONG i8 = 0;
    FLOAT r4 = 0;
    HRESULT error = S_OK;
    BOOL flag = FALSE;
    GUID guid{};
    ULONG u4 = 0;
    EXPECT_EQ(values_->GetSignedIntegerValue(a, &i4), S_OK);
    EXPECT_EQ(values_->GetUnsignedLargeIntegerValue(b, &u8), S_OK);
    EXPECT_EQ(values_->GetSignedLargeIntegerValue(c, &i8), S_OK);
    EXPECT_EQ(values_->GetFloatValue(d, &r4), S_OK);
    EXPECT_EQ(values_->GetErrorValue(e, &error), S_OK);
    EXPECT_EQ(values_->GetBoolValue(f, &flag), S_OK);
    EXPECT_EQ(values_->GetGuidValue(g, &guid), S_OK);
    EXPECT_EQ(values_->GetUnsignedIntegerValue(h, &u4), S_OK);
    EXPECT_EQ(i4, -7);
    EXPECT_EQ(u8, 0x123456789ull);
    EXPECT_EQ(i8, -0x123456789ll);
    EXPECT_EQ(r4, 1.5f);
    EXPECT_EQ(error, E_ACCESSDENIED);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(guid == VSN_SENSOR_TYPE_ACCELEROMETER_3D);
    EXPECT_EQ(u4, 4294967295u);
}

// References on the inner set: 1 is the test's, 2 adds the stored value, 3 adds the fetched
// pointer. Releasing that pointer and removing the key leads back to 1. The second round checks
// that Clear gives the reference back as RemoveValue does.
TEST_F(SimulatedValueSet, HoldsAReferenceOnAnInterfaceValueUntilItGoes) {
    ComPtr<sim::SimulatedValues> inner = sim::MakeComObject<sim::SimulatedValues>(census_);
    ASSERT_EQ(values_->SetIUnknownValue(kModel, inner.get()), S_OK);
    EXPECT_EQ(inner->refs(), 2u);
    IUnknown* fetched = nullptr;
    ASSERT_EQ(values_->GetIUnknownValue(kModel, &fetched), S_OK);
    EXPECT_EQ(inner->refs(), 3u);
    // The fetched pointer is raw and carries its own reference, so it must be released by hand or
    // the count below would stay at 2.
    fetched->Release();
    EXPECT_EQ(values_->RemoveValue(kModel), S_OK);
    EXPECT_EQ(inner->refs(), 1u);
    ASSERT_EQ(values_->SetIUnknownValue(kModel, inner.get()), S_OK);
    EXPECT_EQ(values_->Clear(), S_OK);
    EXPECT_EQ(inner->refs(), 1u);
}

TEST_F(SimulatedValueSet, IsCountedFromCreationToItsLastRelease) {
    EXPECT_EQ(census_->Counts().Alive(sim::ObjectKind::ValueSet), 1);
    values_->SetStringValue(kModel, VSN_WIDE("freed with the set"));
    // Drops the only reference, which destroys the set while it still holds a string. The number
    // alive falls to 0, but the number made stays 1, as it counts creations.
    values_.Reset();
    EXPECT_EQ(census_->Counts().Alive(sim::ObjectKind::ValueSet), 0);
    EXPECT_EQ(census_->Counts().Made(sim::ObjectKind::ValueSet), 1);
}

}  // namespace
}  // namespace vsn
