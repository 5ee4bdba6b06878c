// Owners of platform resources: a counted COM reference, a PROPVARIANT, a BSTR. Every exit
// path releases what it holds by construction; nothing else in the library calls AddRef,
// Release, PropVariantClear or SysFreeString by hand.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "vsn/platform.h"

namespace vsn {

// What ComPtr's -> hands out: the object seen through a type whose AddRef and Release are out
// of reach, since the holder counts the reference. Never made; only a pointer to the held object
// is cast to it. (A class that is final cannot be derived from, so -> gives it as it is.)
template <typename T>
class NoAddRefRelease : public T {
    ULONG STDMETHODCALLTYPE AddRef() override = 0;
    ULONG STDMETHODCALLTYPE Release() override = 0;
};

template <typename T>
using ArrowType = std::conditional_t<std::is_final_v<T>, T, NoAddRefRelease<T>>;

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own on `pointer`.
    explicit ComPtr(T* pointer) noexcept : pointer_(pointer) { AddRefHeld(); }
    ComPtr(const ComPtr& other) noexcept : pointer_(other.pointer_) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* get() const noexcept { return pointer_; }
    ArrowType<T>* operator->() const noexcept { return reinterpret_cast<ArrowType<T>*>(pointer_); }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    void Reset() noexcept {
        if (T* held = std::exchange(pointer_, nullptr)) held->Release();
    }

    // For an out-parameter that hands over a reference: drops the one held first. With
    // IID_PPV_ARGS, for a creation or a query: IID_PPV_ARGS(holder.Put()).
    T** Put() noexcept {
        Reset();
        return &pointer_;
    }

    // The object's interface U into `other`, its identifier from U's type.
    template <typename U>
    HRESULT As(ComPtr<U>& other) const noexcept {
        return pointer_->QueryInterface(IID_PPV_ARGS(other.Put()));
    }

    void Swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

private:
    void AddRefHeld() noexcept {
        if (pointer_ != nullptr) pointer_->AddRef();
    }

    T* pointer_ = nullptr;
};

// A PROPVARIANT that starts empty and is cleared with PropVariantClear when it goes.
class PropVariant {
public:
    PropVariant() noexcept { PropVariantInit(&value_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
    ~PropVariant() {
        if (value_.vt != VT_EMPTY) PropVariantClear(&value_);
    }

    const PROPVARIANT& get() const noexcept { return value_; }

    // For an out-parameter: the value is emptied first if it holds anything.
    PROPVARIANT* Put() noexcept {
        if (value_.vt != VT_EMPTY) PropVariantClear(&value_);
        return &value_;
    }

    // Leaves the value empty. A type the platform cannot free stays as it is after
    // PropVariantClear, and a second clear would fail the same way, so the tag is set to empty
    // here too: the holder then knows, without reading it back, that nothing is left to clear.
    // (The reserved word beside the tag is zeroed with it, as PropVariantInit leaves it, so
    // that the two are written as one store.)
    void Clear() noexcept {
        PropVariantClear(&value_);
        value_.vt = VT_EMPTY;
        value_.wReserved1 = 0;
    }

    // The text of a VT_LPWSTR or VT_BSTR value; null for any other type.
    const WCHAR* WideStringOrNull() const noexcept {
        return value_.vt == VT_LPWSTR ? value_.pwszVal : value_.vt == VT_BSTR ? value_.bstrVal : nullptr;
    }

private:
    PROPVARIANT value_;
};

// A call that answers success without the object it was asked for has failed: E_POINTER. So
// whoever checks the result never meets a null object.
template <typename T>
HRESULT WithObject(HRESULT status, const ComPtr<T>& object) noexcept {
    return SUCCEEDED(status) && !object ? E_POINTER : status;
}

class Bstr {
public:
    Bstr() noexcept = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }

    const WCHAR* get() const noexcept { return text_; }
    BSTR* Put() noexcept {
        SysFreeString(std::exchange(text_, nullptr));
        return &text_;
    }

private:
    BSTR text_ = nullptr;
};

}  // namespace vsn
