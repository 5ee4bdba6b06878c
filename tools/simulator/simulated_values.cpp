/*
 * Implements a keyed store of PROPVARIANTs in which each entry owns its strings, GUIDs and
 * interface references. Setters build a temporary variant and go through Store, which deep-copies
 * it before taking the lock; getters go through Fetch, which deep-copies the entry back out under
 * the lock. The typed getters add a check of the stored type and do no conversion. Values leaving
 * the store are cleared after the lock is dropped, and keys stay unique because Store replaces a
 * match in place.
 */
#include "simulator/simulated_values.h"

#include <cstring>

#include "simulator/simulator_ids.h"

namespace vsn::sim {

namespace {

// The memory comes from CoTaskMemAlloc because PropVariantClear, and callers using CoTaskMemFree,
// release it with the matching function. `count` is in elements, not bytes.
template <typename T>
T* CoTaskCopy(const T* from, std::size_t count) {
    auto* copy = static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
    if (copy != nullptr) std::memcpy(copy, from, count * sizeof(T));
    return copy;
}

std::size_t WideLength(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

// `to` is reset before anything else, so each failure leaves it VT_EMPTY with nothing to free. Its
// old contents are overwritten without being cleared, so a caller must not pass a variant that
// still owns something, nor the same variant as `from`.
HRESULT CopyPropVariant(const PROPVARIANT& from, PROPVARIANT* to) {
    PropVariantInit(to);
    switch (from.vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
        // These types hold their whole value inside the variant and own nothing outside it, so
        // copying the struct is a full copy.
        case VT_ERROR: *to = from; return S_OK;
        case VT_LPWSTR:
            if (from.pwszVal != nullptr) {
                // The extra element is the terminator: "abc" copies four WCHARs. A null string
                // skips the allocation and stays a null pointer of type VT_LPWSTR.
                WCHAR* copy = CoTaskCopy(from.pwszVal, WideLength(from.pwszVal) + 1);
                if (copy == nullptr) return E_OUTOFMEMORY;
                to->pwszVal = copy;
            }
            // The type is set after the allocation has succeeded; until then `to` reads as empty,
            // and clearing it would not touch a pointer.
            to->vt = VT_LPWSTR;
            return S_OK;
        case VT_CLSID:
            if (from.puuid != nullptr) {
                CLSID* copy = CoTaskCopy(from.puuid, 1);
                if (copy == nullptr) return E_OUTOFMEMORY;
                to->puuid = copy;
            }
            to->vt = VT_CLSID;
            return S_OK;
        case VT_UNKNOWN:
            // Balanced by the Release that PropVariantClear makes on the copy.
            if (from.punkVal != nullptr) from.punkVal->AddRef();
            to->punkVal = from.punkVal;
            to->vt = VT_UNKNOWN;
            return S_OK;
        default: return DISP_E_BADVARTYPE;
    }
}

SimulatedValues::SimulatedValues(std::shared_ptr<Census> census)
    : PortableDeviceValuesStubs(std::move(census), ObjectKind::ValueSet) {}

SimulatedValues::~SimulatedValues() {
    for (Entry& entry : entries_) PropVariantClear(&entry.value);
}

// Copying before the lock keeps allocation of the value out of the critical section and leaves the
// entries untouched if it fails: an unsupported type returns DISP_E_BADVARTYPE and the key keeps
// its earlier value.
HRESULT SimulatedValues::Store(REFPROPERTYKEY key, const PROPVARIANT& value) {
    PROPVARIANT copy;
    const HRESULT status = CopyPropVariant(value, &copy);
    if (FAILED(status)) return status;
    PROPVARIANT replaced;
    PropVariantInit(&replaced);
    try {
        std::lock_guard lock(mutex_);
        bool found = false;
        for (Entry& entry : entries_) {
            if (SameKey(entry.key, key)) {
                // Plain assignments hand ownership over: `replaced` takes the old value and the
                // entry takes the copy, with no new allocation or AddRef. The entry keeps its
                // position, so indexes used with GetAt do not shift.
                replaced = entry.value;
                entry.value = copy;
                found = true;
                break;
            }
        }
        if (!found) entries_.push_back({key, copy});
    } catch (...) {
        // Growing the vector can throw, and at that point no entry owns the copy yet. Exceptions
        // must not cross the COM boundary, hence the status.
        PropVariantClear(&copy);
        return E_OUTOFMEMORY;
    }
    PropVariantClear(&replaced);  // outside the lock: it may release an interface
    return S_OK;
}

// The copy is made while the lock is held, since another thread could otherwise replace or free
// the entry midway. For an absent key `out` becomes VT_EMPTY.
HRESULT SimulatedValues::Fetch(REFPROPERTYKEY key, PROPVARIANT* out) const {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
        if (SameKey(entry.key, key)) return CopyPropVariant(entry.value, out);
    PropVariantInit(out);
    return kNotFound;
}

// Types must match exactly: a value stored as VT_UI4 and read as VT_I4 gives kTypeMismatch even if
// it would fit. On failure `out` is left empty, so the typed getters have nothing to clean up.
HRESULT SimulatedValues::FetchTyped(REFPROPERTYKEY key, VARTYPE type, PROPVARIANT* out) const {
    const HRESULT status = Fetch(key, out);
    if (FAILED(status)) return status;
    if (out->vt == type) return S_OK;
    PropVariantClear(out);
    return kTypeMismatch;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetCount(DWORD* count) {
    if (count == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<DWORD>(entries_.size());
    return S_OK;
}

// Either output may be null to ask for the other alone. With two entries, index 2 gives
// E_INVALIDARG and writes neither. The key is written before the value is copied, so it is set
// even when that copy fails.
HRESULT STDMETHODCALLTYPE SimulatedValues::GetAt(const DWORD index, PROPERTYKEY* key, PROPVARIANT* value) {
    std::lock_guard lock(mutex_);
    if (index >= entries_.size()) return E_INVALIDARG;
    if (key != nullptr) *key = entries_[index].key;
    return value != nullptr ? CopyPropVariant(entries_[index].value, value) : S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetValue(REFPROPERTYKEY key, const PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    return Store(key, *value);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    return Fetch(key, value);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetStringValue(REFPROPERTYKEY key, LPCWSTR value) {
    if (value == nullptr) return E_POINTER;
    // Borrows the caller's pointer and must not be cleared here, which would free a string this
    // object does not own.
    PROPVARIANT text;
    PropVariantInit(&text);
    text.vt = VT_LPWSTR;
    text.pwszVal = const_cast<LPWSTR>(value);  // Store copies it
    return Store(key, text);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetStringValue(REFPROPERTYKEY key, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    PROPVARIANT text;
    const HRESULT status = FetchTyped(key, VT_LPWSTR, &text);
    if (SUCCEEDED(status)) *value = text.pwszVal;  // the caller frees it with CoTaskMemFree
    return status;
}

namespace {

// A PROPVARIANT of `type` whose 8-byte value slot holds the bytes of `value`.
template <typename T>
PROPVARIANT Scalar(VARTYPE type, T value) {
    static_assert(sizeof(T) <= 8);
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = type;
    // The members of the variant's union start at the same address, so writing at dblVal also
    // fills ulVal, fltVal and the rest. A 4-byte ULONG occupies the first four bytes of the slot.
    std::memcpy(&variant.dblVal, &value, sizeof value);
    return variant;
}

template <typename T>
void ReadScalar(const PROPVARIANT& variant, T* value) {
    std::memcpy(value, &variant.dblVal, sizeof *value);
}

}  // namespace

// Defines one setter and getter pair. `Type` must have the size of the union member that `Vt`
// names, because the bytes are copied without conversion. A failed getter leaves *value as it was.
#define VSN_SCALAR_ACCESSORS(Name, Type, Vt)                                                            \
    HRESULT STDMETHODCALLTYPE SimulatedValues::Set##Name##Value(REFPROPERTYKEY key, const Type value) { \
        return Store(key, Scalar<Type>(Vt, value));                                                     \
    }                                                                                                   \
    HRESULT STDMETHODCALLTYPE SimulatedValues::Get##Name##Value(REFPROPERTYKEY key, Type* value) {      \
        if (value == nullptr) return E_POINTER;                                                         \
        PROPVARIANT variant;                                                                            \
        const HRESULT status = FetchTyped(key, Vt, &variant);                                           \
        if (SUCCEEDED(status)) ReadScalar(variant, value);                                              \
        return status;                                                                                  \
    }

VSN_SCALAR_ACCESSORS(UnsignedInteger, ULONG, VT_UI4)
VSN_SCALAR_ACCESSORS(SignedInteger, LONG, VT_I4)
VSN_SCALAR_ACCESSORS(UnsignedLargeInteger, ULONGLONG, VT_UI8)
VSN_SCALAR_ACCESSORS(SignedLargeInteger, LONGLONG, VT_I8)
VSN_SCALAR_ACCESSORS(Float, FLOAT, VT_R4)
VSN_SCALAR_ACCESSORS(Error, HRESULT, VT_ERROR)
#undef VSN_SCALAR_ACCESSORS

HRESULT STDMETHODCALLTYPE SimulatedValues::SetBoolValue(REFPROPERTYKEY key, const BOOL value) {
    // BOOL is an int, while VT_BOOL holds a 16-bit VARIANT_BOOL whose true value is -1. Any
    // nonzero input is normalised, so 2 is stored as VARIANT_TRUE and GetBoolValue returns it as
    // 1.
    return Store(key, Scalar<VARIANT_BOOL>(VT_BOOL, value ? VARIANT_TRUE : VARIANT_FALSE));
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetBoolValue(REFPROPERTYKEY key, BOOL* value) {
    if (value == nullptr) return E_POINTER;
    PROPVARIANT variant;
    const HRESULT status = FetchTyped(key, VT_BOOL, &variant);
    if (SUCCEEDED(status)) *value = variant.boolVal != VARIANT_FALSE;
    return status;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::SetGuidValue(REFPROPERTYKEY key, REFGUID value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_CLSID;
    variant.puuid = const_cast<CLSID*>(&value);  // Store copies it
    return Store(key, variant);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetGuidValue(REFPROPERTYKEY key, GUID* value) {
    if (value == nullptr) return E_POINTER;
    PropVariant variant;
    const HRESULT status = FetchTyped(key, VT_CLSID, variant.Put());
    // Copied out by value, so the fetched allocation stays with `variant` instead of passing to
    // the caller as GetStringValue's does.
    if (SUCCEEDED(status)) *value = *variant.get().puuid;
    return status;
}

// A null pointer is accepted and stored as VT_UNKNOWN; GetIUnknownValue then returns S_OK with a
// null result, which differs from kNotFound for an absent key.
HRESULT STDMETHODCALLTYPE SimulatedValues::SetIUnknownValue(REFPROPERTYKEY key, IUnknown* value) {
    PROPVARIANT variant;
    PropVariantInit(&variant);
    variant.vt = VT_UNKNOWN;
    variant.punkVal = value;  // Store takes its own reference
    return Store(key, variant);
}

HRESULT STDMETHODCALLTYPE SimulatedValues::GetIUnknownValue(REFPROPERTYKEY key, IUnknown** value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    PROPVARIANT variant;
    const HRESULT status = FetchTyped(key, VT_UNKNOWN, &variant);
    if (SUCCEEDED(status)) *value = variant.punkVal;  // the fetched copy's reference goes to the caller
    return status;
}

// Removing an absent key also returns S_OK, with `removed` still empty. Stopping at the first
// match is enough because keys are unique.
HRESULT STDMETHODCALLTYPE SimulatedValues::RemoveValue(REFPROPERTYKEY key) {
    PROPVARIANT removed;
    PropVariantInit(&removed);
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (SameKey(it->key, key)) {
                removed = it->value;
                entries_.erase(it);
                break;
            }
        }
    }
    // Releasing an interface can run its destructor, which might call back into this object; with
    // the non-recursive mutex still held, that would deadlock.
    PropVariantClear(&removed);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedValues::Clear() {
    std::vector<Entry> removed;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the store in one step under the lock, leaving the slower clearing to
        // run on a local vector no other thread can see.
        removed.swap(entries_);
    }
    for (Entry& entry : removed) PropVariantClear(&entry.value);
    return S_OK;
}

}  // namespace vsn::sim
