// The simulated PortableDeviceValues: a property bag that keeps its own copy of every value
// put into it and hands out copies, as the platform's value set does. The library creates one
// through CoCreateInstance for each SetSensorPeriod; the simulated sensor makes another for the
// per-property results of SetProperties.
//
// Threads: any thread; one lock guards the entries, and no call is made into other objects
// while it is held (apart from AddRef on an IUnknown value).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "com/interface_stubs.h"
#include "simulator/com_object.h"

namespace vsn::sim {

class SimulatedValues final : public PortableDeviceValuesStubs<ComObject<IPortableDeviceValues>> {
public:
    explicit SimulatedValues(std::shared_ptr<Census> census);
    ~SimulatedValues() override;

    // Keys, buffers, nested collections and property stores answer E_NOTIMPL
    // (PortableDeviceValuesStubs): no sensor property of this service uses them.
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE GetAt(const DWORD index, PROPERTYKEY* key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, const PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetStringValue(REFPROPERTYKEY key, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE GetStringValue(REFPROPERTYKEY key, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG value) override;
    HRESULT STDMETHODCALLTYPE GetUnsignedIntegerValue(REFPROPERTYKEY key, ULONG* value) override;
    HRESULT STDMETHODCALLTYPE SetSignedIntegerValue(REFPROPERTYKEY key, const LONG value) override;
    HRESULT STDMETHODCALLTYPE GetSignedIntegerValue(REFPROPERTYKEY key, LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetUnsignedLargeIntegerValue(REFPROPERTYKEY key, const ULONGLONG value) override;
    HRESULT STDMETHODCALLTYPE GetUnsignedLargeIntegerValue(REFPROPERTYKEY key, ULONGLONG* value) override;
    HRESULT STDMETHODCALLTYPE SetSignedLargeIntegerValue(REFPROPERTYKEY key, const LONGLONG value) override;
    HRESULT STDMETHODCALLTYPE GetSignedLargeIntegerValue(REFPROPERTYKEY key, LONGLONG* value) override;
    HRESULT STDMETHODCALLTYPE SetFloatValue(REFPROPERTYKEY key, const FLOAT value) override;
    HRESULT STDMETHODCALLTYPE GetFloatValue(REFPROPERTYKEY key, FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE SetErrorValue(REFPROPERTYKEY key, const HRESULT value) override;
    HRESULT STDMETHODCALLTYPE GetErrorValue(REFPROPERTYKEY key, HRESULT* value) override;
    HRESULT STDMETHODCALLTYPE SetBoolValue(REFPROPERTYKEY key, const BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetBoolValue(REFPROPERTYKEY key, BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetIUnknownValue(REFPROPERTYKEY key, IUnknown* value) override;
    HRESULT STDMETHODCALLTYPE GetIUnknownValue(REFPROPERTYKEY key, IUnknown** value) override;
    HRESULT STDMETHODCALLTYPE SetGuidValue(REFPROPERTYKEY key, REFGUID value) override;
    HRESULT STDMETHODCALLTYPE GetGuidValue(REFPROPERTYKEY key, GUID* value) override;
    HRESULT STDMETHODCALLTYPE RemoveValue(REFPROPERTYKEY key) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

private:
    struct Entry {
        PROPERTYKEY key;
        PROPVARIANT value;  // owned: cleared when the entry goes
    };

    // Stores a copy of `value` under `key`, replacing what the key held.
    HRESULT Store(REFPROPERTYKEY key, const PROPVARIANT& value);
    // Copies the value under `key` into `out`, which must hold nothing that needs clearing.
    HRESULT Fetch(REFPROPERTYKEY key, PROPVARIANT* out) const;
    // Fetches the value under `key` and checks that it is of type `type`.
    HRESULT FetchTyped(REFPROPERTYKEY key, VARTYPE type, PROPVARIANT* out) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // in the order the keys were first set
};

// A deep copy of a PROPVARIANT of the types a sensor uses (numbers, booleans, errors, strings,
// GUIDs, interface pointers); DISP_E_BADVARTYPE for any other. `to` is overwritten.
HRESULT CopyPropVariant(const PROPVARIANT& from, PROPVARIANT* to);

}  // namespace vsn::sim
