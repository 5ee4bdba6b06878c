// The base of every object the simulated service hands out: a COM object with one interface
// (besides IUnknown), an atomic reference count and self-destruction when the last reference
// goes, as the platform's objects behave. Each object is counted in the service's Census from
// construction to destruction.
//
// Threads: AddRef, Release and QueryInterface may come from any thread at any time.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "host/com_holders.h"
#include "host/sensor_ids.h"
#include "simulator/census.h"
#include "vsn/platform.h"

namespace vsn::sim {

template <typename Interface>
class ComObject : public Interface {
public:
    ComObject(std::shared_ptr<Census> census, ObjectKind kind, const IID& iid)
        : census_(std::move(census)), kind_(kind), iid_(iid) {
        census_->Made(kind_);
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { census_->Destroyed(kind_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** place) override {
        if (place == nullptr) return E_POINTER;
        if (iid == IID_IUnknownInterface || iid == iid_) {
            AddRef();
            *place = static_cast<Interface*>(this);
            return S_OK;
        }
        *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG remaining = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0) delete this;
        return remaining;
    }

    // For tests: the count as it is now.
    ULONG refs() const { return refs_.load(std::memory_order_relaxed); }

protected:
    const std::shared_ptr<Census>& census() const { return census_; }

private:
    std::shared_ptr<Census> census_;
    ObjectKind kind_;
    IID iid_;
    std::atomic<ULONG> refs_{0};
};

// Makes an object of type T and hands out its first reference as `Interface` (count 1).
template <typename T, typename... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vsn::sim
