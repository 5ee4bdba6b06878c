#include "com/identifiers.h"
#include "host/host_operations.h"
#include "host/host_state.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {

std::int32_t HostInit() {
    LogLine("%s()", "HostInit");
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    ComPtr<ISensorManager> manager;
    const HRESULT created = WithObject(
        CoCreateInstance(VSN_CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(manager.Put())), manager);
    if (SUCCEEDED(created)) {
        // A manager from an earlier call is released here, outside the slot's lock; a setup in
        // progress holds a reference of its own on the one it uses.
        TheSensorManagerSlot().Exchange(std::move(manager));
        return 1;
    }
    LogLine("Cannot create instance of SensorManager: %s", HResultText(created));
    TheSensorManagerSlot().Exchange(nullptr);
    // Leave the apartment only if this call joined it: COM pairs CoUninitialize with a
    // successful CoInitializeEx, and a thread of a single-threaded apartment gets
    // RPC_E_CHANGED_MODE here.
    if (joined == S_OK || joined == S_FALSE) CoUninitialize();
    return 0;
}

void HostSetOrientation(std::uint32_t orientation) noexcept { SetDisplayOrientation(orientation); }

}  // namespace vsn
