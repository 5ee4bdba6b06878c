/*
 * Creates COM objects on request by passing the interface ID to a stored maker callable, and keeps
 * a count of server locks that creation neither reads nor changes.
 */
#include "simulator/simulated_class_factory.h"

#include "simulator/simulator_ids.h"

namespace vsn::sim {

SimulatedClassFactory::SimulatedClassFactory(std::shared_ptr<Census> census, std::shared_ptr<CallFailures> failures,
                                             Call creation, Maker maker)
    : ComObject(std::move(census), ObjectKind::ClassObject, std::move(failures)),
      creation_(creation),
      maker_(std::move(maker)) {}

HRESULT STDMETHODCALLTYPE SimulatedClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** place) {
    if (place == nullptr) return E_POINTER;
    *place = nullptr;
    // The result pointer is already null here, so an injected failure or a refused aggregation
    // leaves the caller nothing to release.
    if (const HRESULT failed = Injected(creation_); FAILED(failed)) return failed;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return maker_(iid, place);
}

HRESULT STDMETHODCALLTYPE SimulatedClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ++locks_;
    } else {
        --locks_;
    }
    return S_OK;
}

}  // namespace vsn::sim
