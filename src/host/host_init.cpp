#include "host/host_operations.h"
#include "host/host_state.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {

std::int32_t HostInit() {
    LogLine("%s()", "HostInit");
    std::lock_guard setup(HostSetupLock());
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    ComPtr<ISensorManager> manager;
    const HRESULT created = CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISensorManager,
                                             manager.PutVoid());
    ComPtr<ISensorManager>& slot = SensorManagerSlot();
    if (SUCCEEDED(created)) {
        slot = std::move(manager);  // a manager from an earlier call is released here
        return 1;
    }
    LogLine("Cannot create instance of SensorManager: %s", HResultText(created));
    slot.Reset();
    // Leave the apartment only if this call joined it: COM pairs CoUninitialize with a
    // successful CoInitializeEx, and a thread of a single-threaded apartment gets
    // RPC_E_CHANGED_MODE here.
    if (joined == S_OK || joined == S_FALSE) CoUninitialize();
    return 0;
}

void HostSetOrientation(std::uint32_t orientation) noexcept {
    DisplayOrientation.store(orientation <= 3 ? orientation : 0, std::memory_order_relaxed);
}

}  // namespace vsn
