// One fake sensor service for every test: a manager, collections, sensors, data reports and
// value sets that behave like the platform's (they AddRef what they hand out, copy what they
// return in a PROPVARIANT, hold an attached sink) and are reached by the library through its
// own CoCreateInstance, via class objects registered with CoRegisterClassObject.
//
// Every fake keeps a live reference count and writes each call it receives to TheJournal(),
// as "<object>.<Method>(<arguments>)". A Script decides each call's HRESULT: by call text
// (every time, or only the nth time), or by position among all calls of the run. It can also
// make a call hand out a null object, or run test code from inside the call.
//
// The service owns every fake, so a count that drops below where it started shows a release
// too many instead of a crash, and a count left above shows a reference the library forgot.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "com/com_holders.h"
#include "com/com_object.h"
#include "com/identifiers.h"
#include "com/interface_stubs.h"
#include "com/property_store.h"
#include "support/journal.h"
#include "vsn/platform.h"

namespace vsn::testing {

using WideString = std::basic_string<WCHAR>;

class Script {
public:
    // `call` fails with `status` every time, or only on its nth occurrence (from 1).
    void Fail(std::string call, HRESULT status, int nth = 0);
    // The call at this position among all scripted calls of the run (from 0) answers `status`;
    // several positions may be scripted.
    void FailCallNumber(int position, HRESULT status);
    // `call` (every time, or only its nth occurrence) answers its scripted status but writes
    // null where it would hand out an object, taking no reference.
    void AnswerNull(std::string call, int nth = 0);
    // `hook` runs on the calling thread when `call` is journaled (every time, or only its nth
    // occurrence), before the fake answers, with no lock of the script or the service held:
    // it may call into the library, which calls the fakes again, and it may block.
    void OnCall(std::string call, std::function<void()> hook, int nth = 0);
    void Reset();

    // Journals the call, runs its hooks and returns its scripted result (S_OK unless
    // scripted); `answersNull`, when given, says whether the call is to hand out null.
    HRESULT Record(const std::string& call, bool* answersNull = nullptr);

private:
    struct Rule {
        std::string call;
        int nth;
        bool Matches(const std::string& text, int occurrence) const {
            return call == text && (nth == 0 || nth == occurrence);
        }
    };
    struct Failure : Rule {
        HRESULT status;
    };
    struct Hook : Rule {
        std::function<void()> run;
    };
    std::mutex mutex_;
    std::vector<Failure> failures_;
    std::vector<Rule> nullAnswers_;
    std::vector<Hook> hooks_;
    std::map<std::string, int> seen_;
    int position_ = 0;
    std::map<int, HRESULT> failPositions_;
};

// A PROPVARIANT as a fake answers it, with any tag. CopyTo allocates what it holds the way
// the platform does (CoTaskMemAlloc for VT_LPWSTR and vectors, SysAllocString for VT_BSTR),
// so that PropVariantClear frees it.
class FakeValue {
public:
    FakeValue() = default;  // VT_EMPTY

    static FakeValue R8(double value);
    static FakeValue R4(float value);
    // Any integer tag (VT_I1 ... VT_UI8, VT_INT, VT_UINT); the value is cut to the tag's member.
    static FakeValue Integer(VARTYPE tag, std::int64_t value);
    static FakeValue Bool(bool value);
    // VT_LPWSTR or VT_BSTR.
    static FakeValue Text(VARTYPE tag, WideString text);
    static FakeValue Empty() { return {}; }
    // VT_VECTOR | VT_R8.
    static FakeValue Doubles(std::vector<double> values);

    VARTYPE tag() const { return tag_; }
    // Writes a fresh copy into `value`, which the caller clears; E_OUTOFMEMORY leaves it empty.
    HRESULT CopyTo(PROPVARIANT* value) const;
    // "R8(0.5)", "UI4(16)", "BSTR(VX-3)", "VECTOR|R8(1, 2)", "EMPTY", ...
    std::string Describe() const;

private:
    explicit FakeValue(VARTYPE tag) : tag_(tag) {}

    VARTYPE tag_ = VT_EMPTY;
    std::int64_t integer_ = 0;  // integers and VT_BOOL
    double number_ = 0;         // VT_R8 and VT_R4
    WideString text_;
    std::vector<double> numbers_;
};

class FakeSensorService;

// A counted COM object that never deletes itself: the service owns it.
template <typename Interface>
class FakeObject : public ComBase<Interface> {
public:
    FakeObject(FakeSensorService& service, std::string name) : service_(service), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool overReleased() const { return overReleased_; }

protected:
    // What a real object frees when its last reference goes.
    virtual void OnFinalRelease() {}
    HRESULT Record(const std::string& call, bool* answersNull = nullptr);

    FakeSensorService& service_;

private:
    void LastReleased() override { OnFinalRelease(); }
    void OverReleased() override { overReleased_ = true; }

    std::string name_;
    std::atomic<bool> overReleased_{false};
};

struct SensorProfile {
    WideString name = VSN_WIDE("Fake Accelerometer");
    std::optional<WideString> manufacturer = WideString(VSN_WIDE("Vexa Labs"));
    std::optional<WideString> model = WideString(VSN_WIDE("VX-3"));
    VARTYPE stringType = VT_LPWSTR;  // the tag the two strings come with
    // GetState answers these in turn; the last one repeats. Numbers, since a platform may
    // answer one that SensorState does not name.
    std::vector<std::int32_t> states = {SENSOR_STATE_READY};
    ULONG minReportInterval = 16;
    // What GetProperty answers for a key, by its KeyName ("MANUFACTURER", "MODEL",
    // "MIN_REPORT_INTERVAL", ...), in place of the fields above.
    std::map<std::string, FakeValue> answers;
};

class FakeDataReport final : public FakeObject<ISensorDataReport> {
public:
    FakeDataReport(FakeSensorService& service, std::string name, double x, double y, double z, bool journaled);

    HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME* timestamp) override;
    HRESULT STDMETHODCALLTYPE GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetSensorValues(IPortableDeviceKeyCollection* keys,
                                              IPortableDeviceValues** values) override;

    // GetSensorValue answers `value` for this axis (0 X, 1 Y, 2 Z) in place of VT_R8 of the
    // report's value. Set before the report is delivered.
    void AnswerAxis(int axis, FakeValue value) { answers_.at(static_cast<std::size_t>(axis)) = std::move(value); }

private:
    double g_[3];
    bool journaled_;
    std::array<std::optional<FakeValue>, 3> answers_;
};

class FakeSensor final : public SensorStubs<FakeObject<ISensor>> {
public:
    FakeSensor(FakeSensorService& service, std::string name, SensorProfile profile);

    // Deliveries to the attached sink, as the platform makes them on its own threads. Each
    // returns whether a sink was attached to receive it.
    bool DeliverData(ISensorDataReport* report);
    bool DeliverStateChanged(SensorState state);
    bool DeliverEvent(REFGUID eventId);
    bool DeliverLeave();

    ISensorEvents* sink() const;
    ULONG reportInterval() const { return reportInterval_; }
    bool interestDeclared() const { return interestDeclared_; }

    // The rest of ISensor answers E_NOTIMPL (SensorStubs).
    HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues* values, IPortableDeviceValues** results) override;
    HRESULT STDMETHODCALLTYPE GetState(SensorState* state) override;
    HRESULT STDMETHODCALLTYPE SetEventInterest(GUID* values, ULONG count) override;
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents* sink) override;

protected:
    void OnFinalRelease() override {}

private:
    ComPtr<ISensorEvents> CurrentSink() const;

    SensorProfile profile_;
    std::atomic<std::size_t> stateReads_{0};
    mutable std::mutex sinkMutex_;
    ComPtr<ISensorEvents> sink_;
    std::atomic<ULONG> reportInterval_{0};
    bool interestDeclared_ = false;
};

class FakeSensorCollection final : public SensorCollectionStubs<FakeObject<ISensorCollection>> {
public:
    FakeSensorCollection(FakeSensorService& service, std::string name);

    // The scenario's sensors, held by the service rather than by a reference.
    void Offer(FakeSensor* sensor) { offered_.push_back(sensor); }
    // From now on GetCount answers `count`, whatever was offered (GetAt still finds only the
    // offered sensors), as a platform that miscounts would.
    void AnswerCount(ULONG count) { countAnswer_ = count; }
    const std::vector<ComPtr<ISensor>>& added() const { return added_; }

    // Remove and RemoveByID answer E_NOTIMPL (SensorCollectionStubs).
    HRESULT STDMETHODCALLTYPE GetAt(ULONG index, ISensor** sensor) override;
    HRESULT STDMETHODCALLTYPE GetCount(ULONG* count) override;
    HRESULT STDMETHODCALLTYPE Add(ISensor* sensor) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

protected:
    void OnFinalRelease() override { added_.clear(); }

private:
    std::vector<FakeSensor*> offered_;
    std::optional<ULONG> countAnswer_;
    std::vector<ComPtr<ISensor>> added_;  // what Add put in: a real collection holds references
};

class FakeSensorManager final : public SensorManagerStubs<FakeObject<ISensorManager>> {
public:
    explicit FakeSensorManager(FakeSensorService& service);

    HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** sensors) override;
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND parent, ISensorCollection* sensors, BOOL modal) override;
};

// What a set keeps is held as the platform's value set holds it (com/property_store.h).
class FakeValues final : public PortableDeviceValuesStubs<FakeObject<IPortableDeviceValues>> {
public:
    FakeValues(FakeSensorService& service, std::string name);

    // The VT_UI4 under VSN_SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, if the set holds one.
    std::optional<ULONG> reportInterval() const;

    // The rest of IPortableDeviceValues answers E_NOTIMPL (PortableDeviceValuesStubs).
    HRESULT STDMETHODCALLTYPE SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG value) override;

private:
    PropertyStore store_;
};

// A class object for one CLSID; CreateInstance is journaled as "CoCreateInstance(<Class>)".
class FakeClassFactory final : public FakeObject<IClassFactory> {
public:
    FakeClassFactory(FakeSensorService& service, std::string className, const CLSID& clsid);
    ~FakeClassFactory() override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** place) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    std::string className_;
    CLSID clsid_;
    DWORD cookie_ = 0;
};

class FakeSensorService {
public:
    // Registers the class objects; the calling thread must have joined COM.
    FakeSensorService();
    ~FakeSensorService();
    FakeSensorService(const FakeSensorService&) = delete;
    FakeSensorService& operator=(const FakeSensorService&) = delete;

    // Sensors are named sensor1, sensor2, ... in the order they are added, and offered by the
    // collection that GetSensorsByType returns in that order.
    FakeSensor& AddSensor(SensorProfile profile = {});
    // A data report; unjournaled ones serve load and concurrency tests.
    FakeDataReport& MakeReport(double x, double y, double z, bool journaled = true);

    Script& script() { return script_; }
    FakeSensorManager& manager() { return *manager_; }
    FakeSensorCollection& collection() { return *collection_; }
    FakeSensor& sensor(std::size_t index) { return *sensors_.at(index); }
    // The value sets and permission collections the library created, in order.
    const std::deque<std::unique_ptr<FakeValues>>& createdValues() const { return values_; }
    const std::deque<std::unique_ptr<FakeSensorCollection>>& createdCollections() const { return createdCollections_; }

    // Every fake's name and current count, for balance checks.
    std::map<std::string, long> Counts() const;
    // Names of fakes that were released more often than referenced.
    std::vector<std::string> OverReleased() const;

    // Used by the fakes.
    HRESULT Record(const std::string& call, bool* answersNull = nullptr) { return script_.Record(call, answersNull); }
    FakeValues& NewValues(const char* prefix);
    FakeSensorCollection& NewCollection();

private:
    template <typename Visit>
    void ForEachFake(Visit visit) const;

    Script script_;
    std::unique_ptr<FakeSensorManager> manager_;
    std::unique_ptr<FakeSensorCollection> collection_;
    std::deque<std::unique_ptr<FakeSensor>> sensors_;
    std::deque<std::unique_ptr<FakeDataReport>> reports_;
    mutable std::mutex createdMutex_;
    std::deque<std::unique_ptr<FakeValues>> values_;
    std::deque<std::unique_ptr<FakeSensorCollection>> createdCollections_;
    int valueSets_ = 0;
    int resultSets_ = 0;
    std::deque<std::unique_ptr<FakeClassFactory>> factories_;
};

template <typename Interface>
HRESULT FakeObject<Interface>::Record(const std::string& call, bool* answersNull) {
    return service_.Record(name_ + "." + call, answersNull);
}

// Short names of the keys the library uses, for journal entries.
std::string KeyName(const PROPERTYKEY& key);

}  // namespace vsn::testing
