// ComBase: the IUnknown of an object with one interface besides IUnknown: the library's event
// sink, and the objects the test fakes and the simulated service hand out. QueryInterface
// answers IUnknown and Interface (its identifier from its type), both with this object; the
// count is atomic. What happens when the last reference goes is the derived class's: a
// platform-like object deletes itself, an object its owner keeps does not.
//
// Threads: AddRef, Release and QueryInterface may come from any thread at any time.
#pragma once

#include <atomic>

#include "vsn/platform.h"

namespace vsn {

template <typename Interface>
class ComBase : public Interface {
public:
    ComBase() = default;
    ComBase(const ComBase&) = delete;
    ComBase& operator=(const ComBase&) = delete;
    virtual ~ComBase() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** place) override {
        if (place == nullptr) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            AddRef();
            *place = static_cast<Interface*>(this);
            return S_OK;
        }
        *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(refs_.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // A Release past zero is reported to OverReleased and answers 0.
    ULONG STDMETHODCALLTYPE Release() override {
        const long remaining = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining < 0) OverReleased();
        if (remaining == 0) LastReleased();
        return static_cast<ULONG>(remaining < 0 ? 0 : remaining);
    }

    // The count as it is now.
    long refs() const { return refs_.load(std::memory_order_relaxed); }

protected:
    // The last reference has gone; the object may delete itself here.
    virtual void LastReleased() = 0;
    virtual void OverReleased() {}

private:
    std::atomic<long> refs_{0};
};

}  // namespace vsn
