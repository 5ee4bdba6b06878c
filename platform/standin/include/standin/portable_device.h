// Portable Devices value bag, as the Sensor API hands it out. The other
// collection interfaces only appear as parameter types here.
#pragma once

#include "standin/com.h"

// Declares the keyed bag that carries sensor properties and event data, as a pure interface with
// no code of its own. Entries are stored and fetched by PROPERTYKEY, either as a whole PROPVARIANT
// or through a setter and getter pair for one type, and can also be walked by index. Results
// travel through out-pointers while the HRESULT reports success. The types named here stay
// incomplete, which is enough for passing pointers to them.
struct IPropertyStore;
struct IPortableDeviceKeyCollection;
struct IPortableDevicePropVariantCollection;
struct IPortableDeviceValuesCollection;

// Slots follow IUnknown's three: GetCount is 3, GetAt 4, and from SetValue at 5 each setter is
// directly followed by its getter, up to slot 38. Keep that order even for methods that nobody
// calls.
struct IPortableDeviceValues : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* pcelt) = 0;
    // Indexes run from 0 to one below the result of GetCount, so an empty bag has no valid index.
    virtual HRESULT STDMETHODCALLTYPE GetAt(const DWORD index, PROPERTYKEY* pKey, PROPVARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, const PROPVARIANT* pValue) = 0;
    // Fills a caller-provided PROPVARIANT, which may then own memory; release it with
    // PropVariantClear.
    virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStringValue(REFPROPERTYKEY key, LPCWSTR Value) = 0;
    // Hands back a newly allocated text, which by COM convention the caller frees with
    // CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetStringValue(REFPROPERTYKEY key, LPWSTR* pValue) = 0;
    // The const on a by-value parameter is not part of the signature, so an implementation may
    // drop it and still override this method.
    virtual HRESULT STDMETHODCALLTYPE SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUnsignedIntegerValue(REFPROPERTYKEY key, ULONG* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSignedIntegerValue(REFPROPERTYKEY key, const LONG Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSignedIntegerValue(REFPROPERTYKEY key, LONG* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUnsignedLargeIntegerValue(REFPROPERTYKEY key, const ULONGLONG Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUnsignedLargeIntegerValue(REFPROPERTYKEY key, ULONGLONG* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSignedLargeIntegerValue(REFPROPERTYKEY key, const LONGLONG Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSignedLargeIntegerValue(REFPROPERTYKEY key, LONGLONG* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFloatValue(REFPROPERTYKEY key, const FLOAT Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFloatValue(REFPROPERTYKEY key, FLOAT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetErrorValue(REFPROPERTYKEY key, const HRESULT Value) = 0;
    // Two HRESULTs are in play: the return value tells whether the lookup worked, and pValue
    // receives the stored error code.
    virtual HRESULT STDMETHODCALLTYPE GetErrorValue(REFPROPERTYKEY key, HRESULT* pValue) = 0;
    // Both parameters have the same type, so swapped arguments still compile: the first names the
    // entry, the second is the value stored under it.
    virtual HRESULT STDMETHODCALLTYPE SetKeyValue(REFPROPERTYKEY key, REFPROPERTYKEY Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKeyValue(REFPROPERTYKEY key, PROPERTYKEY* pValue) = 0;
    // Takes a 32-bit BOOL, whose true is 1, unlike the 16-bit boolVal of a PROPVARIANT, whose true
    // is -1.
    virtual HRESULT STDMETHODCALLTYPE SetBoolValue(REFPROPERTYKEY key, const BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoolValue(REFPROPERTYKEY key, BOOL* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIUnknownValue(REFPROPERTYKEY key, IUnknown* pValue) = 0;
    // A returned interface pointer carries a reference that the caller must Release, as do the
    // collection getters below.
    virtual HRESULT STDMETHODCALLTYPE GetIUnknownValue(REFPROPERTYKEY key, IUnknown** ppValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGuidValue(REFPROPERTYKEY key, REFGUID Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGuidValue(REFPROPERTYKEY key, GUID* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBufferValue(REFPROPERTYKEY key, BYTE* pValue, DWORD cbValue) = 0;
    // The buffer has no terminator to rely on, so its length comes back separately in pcbValue;
    // the caller frees the block with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetBufferValue(REFPROPERTYKEY key, BYTE** ppValue, DWORD* pcbValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIPortableDeviceValuesValue(REFPROPERTYKEY key,
                                                                    IPortableDeviceValues* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIPortableDeviceValuesValue(REFPROPERTYKEY key,
                                                                    IPortableDeviceValues** ppValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    SetIPortableDevicePropVariantCollectionValue(REFPROPERTYKEY key, IPortableDevicePropVariantCollection* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIPortableDevicePropVariantCollectionValue(
        REFPROPERTYKEY key, IPortableDevicePropVariantCollection** ppValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY key,
                                                                           IPortableDeviceKeyCollection* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY key,
                                                                           IPortableDeviceKeyCollection** ppValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    SetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY key, IPortableDeviceValuesCollection* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY key, IPortableDeviceValuesCollection** ppValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveValue(REFPROPERTYKEY key) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyValuesFromPropertyStore(IPropertyStore* pStore) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyValuesToPropertyStore(IPropertyStore* pStore) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};
// Lets IID_PPV_ARGS work on an IPortableDeviceValues**. The value must match the platform's digit
// for digit, since QueryInterface compares identifiers, not types.
STANDIN_INTERFACE_ID(IPortableDeviceValues, 0x6848F6F2, 0x3155, 0x4F86, 0xB6, 0xF5, 0x26, 0x3E, 0xEE, 0xAB, 0x31, 0x43)
