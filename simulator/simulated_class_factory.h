// A class object of the simulated service: CreateInstance makes a new object through the maker
// it was given, hands out the interface asked for and keeps nothing of it. Its creation is the
// call named "CreateInstance:<class>" that a host may make fail.
//
// Threads: any thread; LockServer counts with an atomic.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "simulator/com_object.h"

namespace vsn::sim {

class SimulatedClassFactory final : public ComObject<IClassFactory> {
public:
    // Makes the object and answers QueryInterface for `iid` into `place` (count 1 on success).
    using Maker = std::function<HRESULT(REFIID iid, void** place)>;

    SimulatedClassFactory(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures, Call creation,
                          Maker maker);

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** place) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    long locks() const { return locks_.load(); }

private:
    Call creation_;
    Maker maker_;
    std::atomic<long> locks_{0};
};

// A Maker for objects of type T built from `args` (copied into the maker).
template <typename T, typename... Args>
SimulatedClassFactory::Maker MakerOf(Args... args) {
    return [=](REFIID iid, void** place) -> HRESULT {
        try {
            return MakeComObject<T>(args...)->QueryInterface(iid, place);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    };
}

}  // namespace vsn::sim
