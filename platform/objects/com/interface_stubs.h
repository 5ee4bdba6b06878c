// SensorManagerStubs, SensorStubs, SensorCollectionStubs, PortableDeviceValuesStubs: every method of the interface
// answering E_NOTIMPL, for the objects the test fakes and the simulated service hand out, so
// that each overrides only the methods it implements; the library does not use them. Each
// derives from Base (ComBase<Interface> or a class derived from it, which brings IUnknown) and
// takes Base's constructors.
//
// A stub leaves its out-parameters as a failing platform method does: what the callee would
// hand out (an object, a string, a buffer, an array) is null, with its count 0; a PROPVARIANT is
// empty; any other out-parameter is left as it was.
#pragma once

#include "vsn/platform.h"

namespace vsn {

namespace stub {

// Supplies default bodies for the four interfaces, as a layer between a Base that implements
// IUnknown and a concrete object. A call reaches a body here when the concrete class has not
// overridden that method; the body first puts what it would have handed out into a state the
// caller can release, then fails. The helpers below do that for pointers, counts and PROPVARIANTs,
// and accept a null argument, so a stub answers E_NOTIMPL even then, not E_POINTER. The bodies
// keep no state and take no reference on what they are passed.
template <typename T>
void Null(T** out) {
    if (out != nullptr) *out = nullptr;
}

// For the count that goes with a nulled array or buffer, so that the pair agrees: a caller that
// loops over the result in spite of the failure does nothing.
template <typename T>
void Zero(T* count) {
    if (count != nullptr) *count = 0;
}

// PropVariantInit overwrites without freeing, so the caller must pass a variant that holds
// nothing; a string still in it would leak. PropVariant::Put meets this by clearing first.
inline void Empty(PROPVARIANT* value) {
    if (value != nullptr) PropVariantInit(value);
}

}  // namespace stub

// Stays abstract over a plain ComBase, whose LastReleased is pure: the concrete class must say
// what happens when the last reference goes. The override on each method makes a signature that
// differs from the interface's a compile error, not a silent new overload.
template <typename Base>
class SensorManagerStubs : public Base {
public:
    using Base::Base;

    HRESULT STDMETHODCALLTYPE GetSensorsByCategory(REFSENSOR_CATEGORY_ID, ISensorCollection** sensors) override {
        stub::Null(sensors);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID, ISensorCollection** sensors) override {
        stub::Null(sensors);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSensorByID(REFSENSOR_ID, ISensor** sensor) override {
        stub::Null(sensor);
        return E_NOTIMPL;
    }
    // The sink is ignored and gains no reference, so the caller's count on it is unchanged.
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorManagerEvents*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND, ISensorCollection*, BOOL) override { return E_NOTIMPL; }
};

template <typename Base>
class SensorStubs : public Base {
public:
    using Base::Base;

    HRESULT STDMETHODCALLTYPE GetID(SENSOR_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCategory(SENSOR_CATEGORY_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetType(SENSOR_TYPE_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* name) override {
        stub::Null(name);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY, PROPVARIANT* value) override {
        stub::Empty(value);
        return E_NOTIMPL;
    }
    // The failure status passes through WithObject unchanged; E_POINTER is put only in place of a
    // success without an object.
    HRESULT STDMETHODCALLTYPE GetProperties(IPortableDeviceKeyCollection*, IPortableDeviceValues** values) override {
        stub::Null(values);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSupportedDataFields(IPortableDeviceKeyCollection** fields) override {
        stub::Null(fields);
        return E_NOTIMPL;
    }
    // A setter by name, but it also hands out an object with the results, so that pointer is
    // nulled as a getter's is.
    HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues*, IPortableDeviceValues** results) override {
        stub::Null(results);
        return E_NOTIMPL;
    }
    // The answer is not set to false: a caller must check the status before reading it.
    HRESULT STDMETHODCALLTYPE SupportsDataField(REFPROPERTYKEY, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(SensorState*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetData(ISensorDataReport** report) override {
        stub::Null(report);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SupportsEvent(REFGUID, VARIANT_BOOL*) override { return E_NOTIMPL; }
    // Both outputs are reset together; a count left at, say, 3 beside a null array would invite
    // reads through null.
    HRESULT STDMETHODCALLTYPE GetEventInterest(GUID** values, ULONG* count) override {
        stub::Null(values);
        stub::Zero(count);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetEventInterest(GUID*, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents*) override { return E_NOTIMPL; }
};

template <typename Base>
class SensorCollectionStubs : public Base {
public:
    using Base::Base;

    HRESULT STDMETHODCALLTYPE GetAt(ULONG, ISensor** sensor) override {
        stub::Null(sensor);
        return E_NOTIMPL;
    }
    // The count here is the whole answer and has no array beside it, so it is left alone; only the
    // status tells that it is not valid.
    HRESULT STDMETHODCALLTYPE GetCount(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Add(ISensor*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove(ISensor*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveByID(REFSENSOR_ID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
};

// Set<Name>Value and Get<Name>Value of a value held in the PROPVARIANT itself.
#define VSN_SCALAR_VALUE_STUBS(Name, Type)                                                                \
    HRESULT STDMETHODCALLTYPE Set##Name##Value(REFPROPERTYKEY, const Type) override { return E_NOTIMPL; } \
    HRESULT STDMETHODCALLTYPE Get##Name##Value(REFPROPERTYKEY, Type*) override { return E_NOTIMPL; }

// Set<Interface>Value and Get<Interface>Value of an object; the Get hands out null.
#define VSN_OBJECT_VALUE_STUBS(Interface)                                                                      \
    HRESULT STDMETHODCALLTYPE Set##Interface##Value(REFPROPERTYKEY, Interface*) override { return E_NOTIMPL; } \
    HRESULT STDMETHODCALLTYPE Get##Interface##Value(REFPROPERTYKEY, Interface** object) override {             \
        stub::Null(object);                                                                                    \
        return E_NOTIMPL;                                                                                      \
    }

template <typename Base>
class PortableDeviceValuesStubs : public Base {
public:
    using Base::Base;

    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    // The key is plain data in the caller's storage and is left as it was; the value may own
    // memory, so it is emptied.
    HRESULT STDMETHODCALLTYPE GetAt(const DWORD, PROPERTYKEY*, PROPVARIANT* value) override {
        stub::Empty(value);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, const PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT* value) override {
        stub::Empty(value);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetStringValue(REFPROPERTYKEY, LPCWSTR) override { return E_NOTIMPL; }
    // LPWSTR is itself a pointer, so Null deduces the character type and clears the caller's
    // string pointer.
    HRESULT STDMETHODCALLTYPE GetStringValue(REFPROPERTYKEY, LPWSTR* text) override {
        stub::Null(text);
        return E_NOTIMPL;
    }
    // The first argument is pasted into the names: this line gives SetUnsignedIntegerValue, taking
    // a const ULONG, and GetUnsignedIntegerValue, taking a ULONG*.
    VSN_SCALAR_VALUE_STUBS(UnsignedInteger, ULONG)
    VSN_SCALAR_VALUE_STUBS(SignedInteger, LONG)
    VSN_SCALAR_VALUE_STUBS(UnsignedLargeInteger, ULONGLONG)
    VSN_SCALAR_VALUE_STUBS(SignedLargeInteger, LONGLONG)
    VSN_SCALAR_VALUE_STUBS(Float, FLOAT)
    VSN_SCALAR_VALUE_STUBS(Error, HRESULT)
    HRESULT STDMETHODCALLTYPE SetKeyValue(REFPROPERTYKEY, REFPROPERTYKEY) override { return E_NOTIMPL; }
    // The key pair is written out because its setter takes a REFPROPERTYKEY, where the scalar
    // macro would declare a const value.
    HRESULT STDMETHODCALLTYPE GetKeyValue(REFPROPERTYKEY, PROPERTYKEY*) override { return E_NOTIMPL; }
    VSN_SCALAR_VALUE_STUBS(Bool, BOOL)
    VSN_OBJECT_VALUE_STUBS(IUnknown)
    HRESULT STDMETHODCALLTYPE SetGuidValue(REFPROPERTYKEY, REFGUID) override { return E_NOTIMPL; }
    // The GUID goes into the caller's own storage, not into an allocated copy, so there is nothing
    // to null.
    HRESULT STDMETHODCALLTYPE GetGuidValue(REFPROPERTYKEY, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBufferValue(REFPROPERTYKEY, BYTE*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBufferValue(REFPROPERTYKEY, BYTE** buffer, DWORD* size) override {
        stub::Null(buffer);
        stub::Zero(size);
        return E_NOTIMPL;
    }
    // One argument serves as both name and type here: this line gives
    // GetIPortableDeviceValuesValue with an IPortableDeviceValues** that is nulled.
    VSN_OBJECT_VALUE_STUBS(IPortableDeviceValues)
    VSN_OBJECT_VALUE_STUBS(IPortableDevicePropVariantCollection)
    VSN_OBJECT_VALUE_STUBS(IPortableDeviceKeyCollection)
    VSN_OBJECT_VALUE_STUBS(IPortableDeviceValuesCollection)
    HRESULT STDMETHODCALLTYPE RemoveValue(REFPROPERTYKEY) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyValuesFromPropertyStore(IPropertyStore*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyValuesToPropertyStore(IPropertyStore*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
};

#undef VSN_SCALAR_VALUE_STUBS
#undef VSN_OBJECT_VALUE_STUBS

}  // namespace vsn
