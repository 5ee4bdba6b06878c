// PropertyStore: the entries of a value set (IPortableDeviceValues) as the platform keeps them,
// one copy of each value under its key, in the order the keys were first set, handed out as
// copies; and CopyPropVariant, the deep copy it makes. The test fakes' value set and the
// simulated service's are built on it; the library has no value set of its own and does not
// use it.
//
// Threads: any thread; one lock guards the entries, and no call is made into other objects
// while it is held (apart from AddRef on an IUnknown value); replaced and removed values are
// cleared after it.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "com/identifiers.h"
#include "vsn/platform.h"

namespace vsn {

namespace property_store {

template <typename T>
T* CoTaskCopy(const T* from, std::size_t count) {
    auto* copy = static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
    if (copy != nullptr) std::memcpy(copy, from, count * sizeof(T));
    return copy;
}

inline std::size_t WideLength(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace property_store

// A deep copy of a PROPVARIANT of the types a sensor uses (numbers, booleans, errors, strings,
// GUIDs, interface pointers); DISP_E_BADVARTYPE for any other. `to` is overwritten.
inline HRESULT CopyPropVariant(const PROPVARIANT& from, PROPVARIANT* to) {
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
        case VT_ERROR: *to = from; return S_OK;
        case VT_LPWSTR:
            if (from.pwszVal != nullptr) {
                WCHAR* copy = property_store::CoTaskCopy(from.pwszVal, property_store::WideLength(from.pwszVal) + 1);
                if (copy == nullptr) return E_OUTOFMEMORY;
                to->pwszVal = copy;
            }
            to->vt = VT_LPWSTR;
            return S_OK;
        case VT_CLSID:
            if (from.puuid != nullptr) {
                CLSID* copy = property_store::CoTaskCopy(from.puuid, 1);
                if (copy == nullptr) return E_OUTOFMEMORY;
                to->puuid = copy;
            }
            to->vt = VT_CLSID;
            return S_OK;
        case VT_UNKNOWN:
            if (from.punkVal != nullptr) from.punkVal->AddRef();
            to->punkVal = from.punkVal;
            to->vt = VT_UNKNOWN;
            return S_OK;
        default: return DISP_E_BADVARTYPE;
    }
}

class PropertyStore {
public:
    PropertyStore() = default;
    PropertyStore(const PropertyStore&) = delete;
    PropertyStore& operator=(const PropertyStore&) = delete;
    ~PropertyStore() {
        for (Entry& entry : entries_) PropVariantClear(&entry.value);
    }

    // Stores a copy of `value` under `key`, replacing what the key held.
    HRESULT Store(REFPROPERTYKEY key, const PROPVARIANT& value) {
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
                    replaced = entry.value;
                    entry.value = copy;
                    found = true;
                    break;
                }
            }
            if (!found) entries_.push_back({key, copy});
        } catch (...) {
            PropVariantClear(&copy);
            return E_OUTOFMEMORY;
        }
        PropVariantClear(&replaced);  // outside the lock: it may release an interface
        return S_OK;
    }

    // Copies the value under `key` into `out`, which must hold nothing that needs clearing;
    // HRESULT_FROM_WIN32(ERROR_NOT_FOUND), `out` empty, for a key never set.
    HRESULT Fetch(REFPROPERTYKEY key, PROPVARIANT* out) const {
        if (out == nullptr) return E_POINTER;
        std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_)
            if (SameKey(entry.key, key)) return CopyPropVariant(entry.value, out);
        PropVariantInit(out);
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }

    // Fetches the value under `key` and checks that it is of type `type` (DISP_E_TYPEMISMATCH,
    // `out` empty, when not).
    HRESULT FetchTyped(REFPROPERTYKEY key, VARTYPE type, PROPVARIANT* out) const {
        const HRESULT status = Fetch(key, out);
        if (FAILED(status)) return status;
        if (out->vt == type) return S_OK;
        PropVariantClear(out);
        return DISP_E_TYPEMISMATCH;
    }

    // A value held in the PROPVARIANT itself (integers, floats, errors, VARIANT_BOOL), stored
    // as `type` from, and read back into, its 8-byte value slot.
    template <typename T>
    HRESULT StoreScalar(REFPROPERTYKEY key, VARTYPE type, T value) {
        static_assert(sizeof(T) <= 8);
        PROPVARIANT variant;
        PropVariantInit(&variant);
        variant.vt = type;
        std::memcpy(&variant.dblVal, &value, sizeof value);
        return Store(key, variant);
    }
    template <typename T>
    HRESULT FetchScalar(REFPROPERTYKEY key, VARTYPE type, T* value) const {
        static_assert(sizeof(T) <= 8);
        if (value == nullptr) return E_POINTER;
        PROPVARIANT variant;
        const HRESULT status = FetchTyped(key, type, &variant);
        if (SUCCEEDED(status)) std::memcpy(value, &variant.dblVal, sizeof *value);
        return status;
    }

    DWORD Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<DWORD>(entries_.size());
    }

    // The entry at `index`, either part optional; E_INVALIDARG past the last.
    HRESULT At(DWORD index, PROPERTYKEY* key, PROPVARIANT* value) const {
        std::lock_guard lock(mutex_);
        if (index >= entries_.size()) return E_INVALIDARG;
        if (key != nullptr) *key = entries_[index].key;
        return value != nullptr ? CopyPropVariant(entries_[index].value, value) : S_OK;
    }

    void Remove(REFPROPERTYKEY key) {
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
        PropVariantClear(&removed);
    }

    void Clear() {
        std::vector<Entry> removed;
        {
            std::lock_guard lock(mutex_);
            removed.swap(entries_);
        }
        for (Entry& entry : removed) PropVariantClear(&entry.value);
    }

private:
    struct Entry {
        PROPERTYKEY key;
        PROPVARIANT value;  // owned: cleared when the entry goes
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // in the order the keys were first set
};

}  // namespace vsn
