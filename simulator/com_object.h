// The base of every object the simulated service hands out: a COM object with one interface
// (besides IUnknown, com/com_object.h) that deletes itself when the last reference goes, as the
// platform's objects behave. Each object is counted in the service's Census from construction
// to destruction. An object whose calls a host may make fail (VsnSimFailCall) is given the
// service's CallFailures and asks it at the start of each such call.
//
// Threads: AddRef, Release and QueryInterface may come from any thread at any time.
#pragma once

#include <memory>
#include <utility>

#include "com/com_holders.h"
#include "com/com_object.h"
#include "simulator/call_failures.h"
#include "simulator/census.h"
#include "vsn/platform.h"

namespace vsn::sim {

template <typename Interface>
class ComObject : public ComBase<Interface> {
public:
    ComObject(std::shared_ptr<Census> census, ObjectKind kind, std::shared_ptr<CallFailures> failures = nullptr)
        : census_(std::move(census)), failures_(std::move(failures)), kind_(kind) {
        census_->Made(kind_);
    }
    ~ComObject() override { census_->Destroyed(kind_); }

    // For tests: the count as it is now.
    ULONG refs() const { return static_cast<ULONG>(ComBase<Interface>::refs()); }

protected:
    const std::shared_ptr<Census>& census() const { return census_; }
    const std::shared_ptr<CallFailures>& failures() const { return failures_; }
    // S_OK, or the failure this call is to answer instead of doing its work.
    HRESULT Injected(Call call) const { return failures_ ? failures_->Take(call) : S_OK; }

private:
    void LastReleased() override { delete this; }

    std::shared_ptr<Census> census_;
    std::shared_ptr<CallFailures> failures_;
    ObjectKind kind_;
};

// Makes an object of type T and hands out its first reference as `Interface` (count 1).
template <typename T, typename... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vsn::sim
