/*
 * Translates the typed accessors of a COM property bag into tagged PROPVARIANT entries held by one
 * PropertyStore. Setters wrap the argument in a variant that borrows the caller's data, and the
 * store makes its own copy. Getters ask the store for a particular type tag and pass the fetched
 * copy, or what it owns, to the caller. The plain numeric types share one macro; strings,
 * booleans, GUIDs and interface pointers are written out because their ownership or representation
 * differs.
 */
#include "simulator/simulated_values.h"

#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedValues::SimulatedValues(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures)
    : PortableDeviceValuesStubs(std::move(census), ObjectKind::ValueSet, std::move(failures)) {}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetCount(DWORD* count) {
    if (count == nullptr) return E_POINTER;
    *count = store_.Count();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetAt(const DWORD index, PROPERTYKEY* key, PROPVARIANT* value) {
    return store_.At(index, key, value);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetValue(REFPROPERTYKEY key, const PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    return store_.Store(key, *value);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    return store_.Fetch(key, value);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetStringValue(REFPROPERTYKEY key, LPCWSTR value) {
    if (value == nullptr) return E_POINTER;
    // Never cleared with PropVariantClear: it only borrows the caller's string, and clearing would
    // free memory that this method does not own.
    PROPVARIANT text;
    PropVariantInit(&text);
    text.vt = VT_LPWSTR;
    text.pwszVal = const_cast<LPWSTR>(value);  // the store copies it
    return store_.Store(key, text);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetStringValue(REFPROPERTYKEY key, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    // A plain PROPVARIANT with no cleanup, because the fetched string passes to the caller. It is
    // read only after success, so it needs no initialising.
    PROPVARIANT text;
    const HRESULT status = store_.FetchTyped(key, VT_LPWSTR, &text);
    if (SUCCEEDED(status)) *value = text.pwszVal;  // the caller frees it with CoTaskMemFree
    return status;
}

// `Before` is the status a Set answers without storing, when it fails (S_OK: it stores).
#define VSN_SCALAR_ACCESSORS(Name, Type, Vt, Before)                                                    \
    HRESULT STDMETHODCALLTYPE SimulatedValues::Set##Name##Value(REFPROPERTYKEY key, const Type value) { \
        if (const HRESULT failed = (Before); FAILED(failed)) return failed;                             \
        return store_.StoreScalar<Type>(key, Vt, value);                                                \
    }                                                                                                   \
    HRESULT STDMETHODCALLTYPE SimulatedValues::Get##Name##Value(REFPROPERTYKEY key, Type* value) {      \
        return store_.FetchScalar<Type>(key, Vt, value);                                                \
    }

// `Before` is pasted in as an expression, so Injected runs on each call of this setter; the other
// setters pass S_OK and go straight to the store. HRESULT and LONG are the same C++ type, so only
// the tags VT_ERROR and VT_I4 tell an error value from a signed integer.
VSN_SCALAR_ACCESSORS(UnsignedInteger, ULONG, VT_UI4, Injected(Call::SetUnsignedIntegerValue))
VSN_SCALAR_ACCESSORS(SignedInteger, LONG, VT_I4, S_OK)
VSN_SCALAR_ACCESSORS(UnsignedLargeInteger, ULONGLONG, VT_UI8, S_OK)
VSN_SCALAR_ACCESSORS(SignedLargeInteger, LONGLONG, VT_I8, S_OK)
VSN_SCALAR_ACCESSORS(Float, FLOAT, VT_R4, S_OK)
VSN_SCALAR_ACCESSORS(Error, HRESULT, VT_ERROR, S_OK)
#undef VSN_SCALAR_ACCESSORS

HRESULT STDMETHODCALLTYPE SimulatedValues::SetBoolValue(REFPROPERTYKEY key, const BOOL value) {
    // VARIANT_BOOL is 16 bits wide and its true is -1, so the BOOL is mapped and not cast. A BOOL
    // of 5 is stored as VARIANT_TRUE and GetBoolValue returns it as 1.
    return store_.StoreScalar<VARIANT_BOOL>(key, VT_BOOL, value ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetBoolValue(REFPROPERTYKEY key, BOOL* value) {
    if (value == nullptr) return E_POINTER;
    VARIANT_BOOL stored = VARIANT_FALSE;
    const HRESULT status = store_.FetchScalar<VARIANT_BOOL>(key, VT_BOOL, &stored);
    // `*value` is written only on success; after a failure the caller's variable keeps what it
    // had.
    if (SUCCEEDED(status)) *value = stored != VARIANT_FALSE;
    return status;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetGuidValue(REFPROPERTYKEY key, REFGUID value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_CLSID;
    variant.puuid = const_cast<CLSID*>(&value);  // the store copies it
    return store_.Store(key, variant);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetGuidValue(REFPROPERTYKEY key, GUID* value) {
    if (value == nullptr) return E_POINTER;
    // The owning wrapper is right here, unlike in GetStringValue: the GUID is copied out by value,
    // so the fetched allocation has to be freed on return.
    PropVariant variant;
    const HRESULT status = store_.FetchTyped(key, VT_CLSID, variant.Put());
    if (SUCCEEDED(status)) *value = *variant.get().puuid;
    return status;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetIUnknownValue(REFPROPERTYKEY key, IUnknown* value) {
    // Not cleared afterwards, since that would release a reference the caller still owns. A null
    // `value` is passed on to the store as it is.
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_UNKNOWN;
    variant.punkVal = value;  // the store takes its own reference
    return store_.Store(key, variant);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetIUnknownValue(REFPROPERTYKEY key, IUnknown** value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    PROPVARIANT variant;
    const HRESULT status = store_.FetchTyped(key, VT_UNKNOWN, &variant);
    if (SUCCEEDED(status)) *value = variant.punkVal;  // the fetched copy's reference goes to the caller
    return status;
}

// Answers S_OK whatever the store found, so removing an absent key is not an error to the caller.
HRESULT STDMETHODCALLTYPE SimulatedValues::RemoveValue(REFPROPERTYKEY key) {
    store_.Remove(key);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::Clear() {
    store_.Clear();
    return S_OK;
}

}  // namespace vsn::sim
