// The simulated sensor service as the library meets it: through CoCreateInstance of the class
// objects it registers, and through the Sensor API interfaces of what they make. One
// accelerometer of the default description, streaming gravity.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/com_holders.h"
#include "com/identifiers.h"
#include "simulator/simulator.h"
#include "simulator/simulator_ids.h"
#include "tools/recording_sink.h"

namespace vsn {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;

std::basic_string<WCHAR> Wide(const WCHAR* text) { return text != nullptr ? text : VSN_WIDE("(null)"); }

// A limit against a hang only, far beyond what a slow, loaded machine (or valgrind) takes.
constexpr std::chrono::milliseconds kHangLimit = 30s;

double Milliseconds(RecordingSink::Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// No two of the reports from index `from` on reached the sink closer than `interval`. The bound
// is exact, with no allowance for the clock: the stream reads the steady clock the sink stamps
// with, after the sink has returned, and reports no earlier than one interval from then.
void ExpectNoneCloserThan(const std::vector<RecordingSink::Delivery>& deliveries, std::size_t from,
                          std::chrono::milliseconds interval) {
    for (std::size_t index = from + 1; index < deliveries.size(); ++index) {
        EXPECT_GE(Milliseconds(deliveries[index].at - deliveries[index - 1].at), Milliseconds(interval))
            << "report " << index << " of " << deliveries.size();
    }
}

// The longest time between two reports in a row.
RecordingSink::Clock::duration LongestSpacing(const std::vector<RecordingSink::Delivery>& deliveries) {
    RecordingSink::Clock::duration longest{};
    for (std::size_t index = 1; index < deliveries.size(); ++index)
        longest = std::max(longest, deliveries[index].at - deliveries[index - 1].at);
    return longest;
}

// Polls `done` until it holds or the hang limit passes; whether it held.
template <typename Predicate>
bool Eventually(Predicate done) {
    const auto limit = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class SimulatedService : public ::testing::Test {
protected:
    void SetUp() override {
        joined_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        service_.emplace();
        ASSERT_EQ(service_->Install(), S_OK);
        ASSERT_EQ(service_->AddAccelerometer({}), 1);
        accelerometer_ = service_->Find(1);
        ASSERT_TRUE(service_->StreamGravity(1));
    }
    void TearDown() override {
        accelerometer_.Reset();
        service_.reset();
        if (SUCCEEDED(joined_)) CoUninitialize();
    }

    sim::SimulatedSensor& accelerometer() const { return *accelerometer_.get(); }

    template <typename Interface>
    ComPtr<Interface> Create(const CLSID& clsid, HRESULT expected = S_OK) {
        ComPtr<Interface> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.Put())), expected);
        return object;
    }

    // The accelerometer as the library finds it: manager, sensors by type, the first one.
    ComPtr<ISensor> Accelerometer() {
        ComPtr<ISensorManager> manager = Create<ISensorManager>(VSN_CLSID_SensorManager);
        ComPtr<ISensorCollection> sensors;
        ComPtr<ISensor> sensor;
        if (!manager) return sensor;
        EXPECT_EQ(manager->GetSensorsByType(VSN_SENSOR_TYPE_ACCELEROMETER_3D, sensors.Put()), S_OK);
        ULONG count = 0;
        EXPECT_EQ(sensors->GetCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(sensors->GetAt(0, sensor.Put()), S_OK);
        return sensor;
    }

    // SetSensorPeriod's way: a value set from CoCreateInstance, then SetProperties.
    HRESULT SetInterval(ISensor* sensor, ULONG interval) {
        ComPtr<IPortableDeviceValues> values = Create<IPortableDeviceValues>(VSN_CLSID_PortableDeviceValues);
        EXPECT_EQ(values->SetUnsignedIntegerValue(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, interval), S_OK);
        ComPtr<IPortableDeviceValues> results;
        return sensor->SetProperties(values.get(), results.Put());
    }

    ULONG CurrentInterval(ISensor* sensor) {
        PropVariant value;
        EXPECT_EQ(sensor->GetProperty(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, value.Put()), S_OK);
        EXPECT_EQ(value.get().vt, VT_UI4);
        return value.get().ulVal;
    }

    HRESULT joined_ = E_FAIL;
    std::optional<sim::Simulator> service_;
    ComPtr<sim::SimulatedSensor> accelerometer_;
};

TEST_F(SimulatedService, ItsClassObjectsAnswerTheLibrarysCreationsUntilUninstalled) {
    EXPECT_TRUE(Create<ISensorManager>(VSN_CLSID_SensorManager));
    ComPtr<ISensorCollection> collection = Create<ISensorCollection>(VSN_CLSID_SensorCollection);
    ASSERT_TRUE(collection);
    ULONG count = 99;
    EXPECT_EQ(collection->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0u);  // a new collection is empty
    EXPECT_TRUE(Create<IPortableDeviceValues>(VSN_CLSID_PortableDeviceValues));
    EXPECT_EQ(service_->Counts().Alive(sim::ObjectKind::ClassObject), 3);

    service_->Uninstall();
    EXPECT_FALSE(Create<ISensorManager>(VSN_CLSID_SensorManager, REGDB_E_CLASSNOTREG));
    EXPECT_EQ(service_->Counts().Alive(sim::ObjectKind::ClassObject), 0);
}

TEST_F(SimulatedService, OffersOneReadyAccelerometerWithANameVendorModelAndA16msMinimum) {
    ComPtr<ISensor> sensor = Accelerometer();
    ASSERT_TRUE(sensor);
    Bstr name;
    ASSERT_EQ(sensor->GetFriendlyName(name.Put()), S_OK);
    EXPECT_EQ(Wide(name.get()), Wide(sim::AccelerometerDescription::kFriendlyName));
    PropVariant manufacturer, model, minimum;
    ASSERT_EQ(sensor->GetProperty(VSN_SENSOR_PROPERTY_MANUFACTURER, manufacturer.Put()), S_OK);
    EXPECT_EQ(Wide(manufacturer.WideStringOrNull()), Wide(sim::AccelerometerDescription::kManufacturer));
    ASSERT_EQ(sensor->GetProperty(VSN_SENSOR_PROPERTY_MODEL, model.Put()), S_OK);
    EXPECT_EQ(Wide(model.WideStringOrNull()), Wide(sim::AccelerometerDescription::kModel));
    ASSERT_EQ(sensor->GetProperty(VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, minimum.Put()), S_OK);
    EXPECT_EQ(minimum.get().vt, VT_UI4);
    EXPECT_EQ(minimum.get().ulVal, 16u);
    EXPECT_EQ(CurrentInterval(sensor.get()), 16u);
    SensorState state = SENSOR_STATE_ERROR;
    EXPECT_EQ(sensor->GetState(&state), S_OK);
    EXPECT_EQ(state, SENSOR_STATE_READY);
    SENSOR_TYPE_ID type{};
    EXPECT_EQ(sensor->GetType(&type), S_OK);
    EXPECT_TRUE(type == VSN_SENSOR_TYPE_ACCELEROMETER_3D);
    PropVariant unknown;
    EXPECT_EQ(sensor->GetProperty({VSN_SENSOR_PROPERTY_FMTID, 99}, unknown.Put()), sim::kNotFound);
    EXPECT_EQ(unknown.get().vt, VT_EMPTY);
}

TEST_F(SimulatedService, AnotherSensorTypeIsNotFoundAndTheAccelerometerIsFoundByItsId) {
    ComPtr<ISensorManager> manager = Create<ISensorManager>(VSN_CLSID_SensorManager);
    ComPtr<ISensorCollection> none;
    const GUID gyrometer = {0x09485F5A, 0x759E, 0x42C2, {0xBD, 0x4B, 0xA3, 0x49, 0xB7, 0x5C, 0x86, 0x43}};
    EXPECT_EQ(manager->GetSensorsByType(gyrometer, none.Put()), sim::kNotFound);
    EXPECT_FALSE(none);
    ComPtr<ISensorCollection> motion;
    EXPECT_EQ(manager->GetSensorsByCategory(VSN_SENSOR_CATEGORY_MOTION, motion.Put()), S_OK);
    ComPtr<ISensor> byId;
    EXPECT_EQ(manager->GetSensorByID(sim::kSimulatedAccelerometerId, byId.Put()), S_OK);
    EXPECT_EQ(byId.get(), &accelerometer());
}

TEST_F(SimulatedService, SamplesFlowOnlyWhileASinkIsAttached) {
    ComPtr<ISensor> sensor = Accelerometer();
    RecordingSink sink;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.count(), 0u);  // nothing before the attach

    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    EXPECT_TRUE(sink.WaitFor(3, kHangLimit));
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
    const std::size_t delivered = sink.count();
    EXPECT_FALSE(accelerometer().sinkAttached());
    EXPECT_TRUE(accelerometer().streaming());  // waiting for a sink
    EXPECT_EQ(sink.refs(), 1);                 // the sensor gave its reference back
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.count(), delivered);  // nothing after the detach returned
    EXPECT_EQ(accelerometer().reportsDelivered(), delivered);

    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);  // and again, as HostEnableSensor may
    EXPECT_TRUE(sink.WaitFor(delivered + 2, kHangLimit));
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
    for (const RecordingSink::Delivery& delivery : sink.deliveries()) EXPECT_TRUE(delivery.sensorGiven);
}

TEST_F(SimulatedService, ReportsComeAtTheMinimumIntervalUntilSetPropertiesSetsAnother) {
    ComPtr<ISensor> sensor = Accelerometer();
    RecordingSink sink;
    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    ASSERT_TRUE(sink.WaitFor(8, kHangLimit));
    EXPECT_EQ(CurrentInterval(sensor.get()), 16u);
    EXPECT_EQ(SetInterval(sensor.get(), 60), S_OK);
    EXPECT_EQ(CurrentInterval(sensor.get()), 60u);
    const std::size_t before = sink.count();
    ASSERT_TRUE(sink.WaitFor(before + 6, kHangLimit));
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);

    // The minimum between any two, and 60 ms between any two from the first one recorded after
    // SetProperties returned (that one may have been under way meanwhile, due at the minimum).
    const auto deliveries = sink.deliveries();
    ExpectNoneCloserThan(deliveries, 0, 16ms);
    ExpectNoneCloserThan(deliveries, before, 60ms);
}

TEST_F(SimulatedService, ANewIntervalAppliesFromTheNextReport) {
    ComPtr<ISensor> sensor = Accelerometer();
    EXPECT_EQ(SetInterval(sensor.get(), 400), S_OK);
    RecordingSink sink;
    const auto attached = RecordingSink::Clock::now();
    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    ASSERT_TRUE(sink.WaitFor(1, kHangLimit));
    // The first one interval after the attach, never earlier (the stream's clock is this one).
    EXPECT_GE(Milliseconds(sink.deliveries()[0].at - attached), 400.0);

    // A longer interval, ten minutes: none comes meanwhile, not even once the 400 ms have passed.
    EXPECT_EQ(SetInterval(sensor.get(), 600000), S_OK);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(sink.count(), 1u);
    // The shorter interval does not wait out the longer one: the next report is due 20 ms after
    // the previous one, which has passed, so it comes at once, long before the ten minutes.
    EXPECT_EQ(SetInterval(sensor.get(), 20), S_OK);
    ASSERT_TRUE(sink.WaitFor(5, kHangLimit));
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
    ExpectNoneCloserThan(sink.deliveries(), 0, 20ms);
}

// A report that reaches the sink late, as on a busy machine: the ones after it are due an
// interval after it was delivered, so none comes closer than the interval. Late by less than an
// interval, a schedule kept on the planned times would bring the next one closer; late by three,
// one that caught up would deliver those missed in a burst.
TEST_F(SimulatedService, ALateReportShiftsTheOnesAfterItInsteadOfBunchingThem) {
    ComPtr<ISensor> sensor = Accelerometer();
    constexpr std::chrono::milliseconds kInterval = 30ms;
    ASSERT_EQ(SetInterval(sensor.get(), static_cast<ULONG>(kInterval.count())), S_OK);
    const struct {
        const char* name;
        std::chrono::milliseconds hold;
    } rows[] = {
        {"half an interval late", kInterval / 2},
        {"three intervals late", 3 * kInterval},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
        ASSERT_TRUE(sink.WaitFor(2, kHangLimit));
        sink.HoldNextReport(row.hold);
        ASSERT_TRUE(sink.WaitFor(sink.count() + 6, kHangLimit));
        ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);

        const auto deliveries = sink.deliveries();
        EXPECT_GE(Milliseconds(LongestSpacing(deliveries)), Milliseconds(kInterval + row.hold));  // it was held
        ExpectNoneCloserThan(deliveries, 0, kInterval);
    }
}

TEST_F(SimulatedService, AnIntervalBelowTheMinimumAppliesTheMinimumAndOtherKeysAreRefused) {
    ComPtr<ISensor> sensor = Accelerometer();
    const struct {
        ULONG requested;
        ULONG applied;
    } rows[] = {{0, 16}, {5, 16}, {16, 16}, {17, 17}, {1000, 1000}, {4294967295u, 4294967295u}};
    for (const auto& row : rows) {
        EXPECT_EQ(SetInterval(sensor.get(), row.requested), S_OK) << row.requested;
        EXPECT_EQ(CurrentInterval(sensor.get()), row.applied) << row.requested;
    }

    ComPtr<IPortableDeviceValues> values = Create<IPortableDeviceValues>(VSN_CLSID_PortableDeviceValues);
    values->SetUnsignedIntegerValue(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, 30);
    values->SetUnsignedIntegerValue(VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, 1);  // read-only
    ComPtr<IPortableDeviceValues> results;
    EXPECT_EQ(sensor->SetProperties(values.get(), results.Put()), S_FALSE);
    ASSERT_TRUE(results);
    HRESULT applied = E_FAIL, refused = S_OK;
    EXPECT_EQ(results->GetErrorValue(VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, &applied), S_OK);
    EXPECT_EQ(results->GetErrorValue(VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, &refused), S_OK);
    EXPECT_EQ(applied, S_OK);
    EXPECT_EQ(refused, sim::kNotSupported);
    EXPECT_EQ(CurrentInterval(sensor.get()), 30u);
    EXPECT_EQ(sensor->SetProperties(nullptr, results.Put()), E_POINTER);
}

TEST_F(SimulatedService, ASinkMayDetachItselfFromInsideANotification) {
    ComPtr<ISensor> sensor = Accelerometer();
    RecordingSink sink;
    sink.DetachOnNextReport();
    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    ASSERT_TRUE(sink.WaitFor(1, kHangLimit));
    // The report records itself before it detaches the sink, on the stream's thread.
    EXPECT_TRUE(Eventually([&] { return !accelerometer().sinkAttached() && sink.refs() == 1; }));
    EXPECT_FALSE(accelerometer().sinkAttached());
    EXPECT_EQ(sink.refs(), 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.count(), 1u);

    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);  // the stream reports again
    EXPECT_TRUE(sink.WaitFor(3, kHangLimit));
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
}

TEST_F(SimulatedService, UninstallDetachesASinkLeftAttached) {
    ComPtr<ISensor> sensor = Accelerometer();
    RecordingSink sink;
    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    ASSERT_TRUE(sink.WaitFor(1, kHangLimit));
    service_->Uninstall();
    EXPECT_FALSE(accelerometer().sinkAttached());
    EXPECT_FALSE(accelerometer().streaming());
    EXPECT_EQ(sink.refs(), 1);
}

TEST_F(SimulatedService, CountsBalanceOnceItsClientsLetGo) {
    RecordingSink sink;
    {
        ComPtr<ISensor> sensor = Accelerometer();
        EXPECT_EQ(SetInterval(sensor.get(), 20), S_OK);
        ComPtr<ISensorDataReport> report;
        EXPECT_EQ(sensor->GetData(report.Put()), S_OK);
        ComPtr<ISensorCollection> permissions = Create<ISensorCollection>(VSN_CLSID_SensorCollection);
        EXPECT_EQ(permissions->Add(sensor.get()), S_OK);
        ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
        ASSERT_TRUE(sink.WaitFor(3, kHangLimit));
        ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
        const sim::CensusCounts during = service_->Counts();
        EXPECT_EQ(during.Alive(sim::ObjectKind::DataReport), 1);  // `report`
        EXPECT_EQ(during.Alive(sim::ObjectKind::Collection), 1);  // `permissions`
    }
    const sim::CensusCounts after = service_->Counts();
    EXPECT_EQ(after.Alive(sim::ObjectKind::Manager), 0);
    EXPECT_EQ(after.Alive(sim::ObjectKind::Collection), 0);
    EXPECT_EQ(after.Alive(sim::ObjectKind::ValueSet), 0);
    EXPECT_EQ(after.Alive(sim::ObjectKind::DataReport), 0);
    EXPECT_EQ(after.Alive(sim::ObjectKind::Sensor), 1);     // the service's own (and the test's)
    EXPECT_GE(after.Made(sim::ObjectKind::DataReport), 4);  // three delivered and one read
    EXPECT_EQ(after.Made(sim::ObjectKind::ValueSet), 2);    // the request and the results
    EXPECT_EQ(sink.refs(), 1);
    EXPECT_EQ(after.DescribeAlive(), "managers 0, collections 0, sensors 1, value sets 0, reports 0, class objects 3");
    service_->Uninstall();
    EXPECT_EQ(accelerometer().refs(), 1u);  // the test's only; the service forgot it
    EXPECT_EQ(service_->Counts().Alive(sim::ObjectKind::ClassObject), 0);
}

TEST_F(SimulatedService, ItsObjectsFollowComsRules) {
    ComPtr<ISensor> sensor = Accelerometer();
    ComPtr<IUnknown> asUnknown;
    ComPtr<ISensor> again;
    EXPECT_EQ(sensor->QueryInterface(IID_PPV_ARGS(asUnknown.Put())), S_OK);
    EXPECT_EQ(sensor->QueryInterface(IID_PPV_ARGS(again.Put())), S_OK);
    EXPECT_EQ(static_cast<void*>(asUnknown.get()), static_cast<void*>(again.get()));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(sensor->QueryInterface(__uuidof(ISensorEvents), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(sensor->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);

    // A class object refuses aggregation and an interface its objects lack, and keeps nothing.
    const long managers = service_->Counts().Alive(sim::ObjectKind::Manager);
    ComPtr<ISensorManager> manager;
    EXPECT_EQ(
        CoCreateInstance(VSN_CLSID_SensorManager, sensor.get(), CLSCTX_INPROC_SERVER, IID_PPV_ARGS(manager.Put())),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(VSN_CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ISensorEvents),
                               reinterpret_cast<void**>(manager.Put())),
              E_NOINTERFACE);
    EXPECT_FALSE(manager);
    EXPECT_EQ(service_->Counts().Alive(sim::ObjectKind::Manager), managers);
}

TEST_F(SimulatedService, ADataReportCarriesGravityAndATimestamp) {
    ComPtr<ISensor> sensor = Accelerometer();
    ComPtr<ISensorDataReport> report;
    ASSERT_EQ(sensor->GetData(report.Put()), S_OK);
    double squares = 0.0;
    for (const PROPERTYKEY& key : {VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G,
                                   VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G}) {
        PropVariant value;
        ASSERT_EQ(report->GetSensorValue(key, value.Put()), S_OK);
        ASSERT_EQ(value.get().vt, VT_R8);
        squares += value.get().dblVal * value.get().dblVal;
    }
    EXPECT_NEAR(squares, 1.0, 0.1);
    PropVariant unknown;
    EXPECT_EQ(report->GetSensorValue(VSN_SENSOR_PROPERTY_MODEL, unknown.Put()), sim::kNotFound);
    SYSTEMTIME stamp{};
    EXPECT_EQ(report->GetTimestamp(&stamp), S_OK);
    EXPECT_GE(stamp.wYear, 2024);
    EXPECT_GE(stamp.wMonth, 1);
    EXPECT_LE(stamp.wMonth, 12);
}

TEST_F(SimulatedService, KeepsTheEventInterestItWasGiven) {
    ComPtr<ISensor> sensor = Accelerometer();
    GUID interest[] = {VSN_SENSOR_EVENT_DATA_UPDATED};
    EXPECT_EQ(sensor->SetEventInterest(interest, 1), S_OK);
    GUID* values = nullptr;
    ULONG count = 0;
    ASSERT_EQ(sensor->GetEventInterest(&values, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(values[0] == VSN_SENSOR_EVENT_DATA_UPDATED);
    CoTaskMemFree(values);
    VARIANT_BOOL supported = VARIANT_FALSE;
    EXPECT_EQ(sensor->SupportsEvent(VSN_SENSOR_EVENT_DATA_UPDATED, &supported), S_OK);
    EXPECT_EQ(supported, VARIANT_TRUE);
}

}  // namespace
}  // namespace vsn
