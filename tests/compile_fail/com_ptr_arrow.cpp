// ComPtr's -> reaches the interface's methods but not AddRef or Release, which the holder
// counts. Case 0 is the control that must compile; every other case must not.
#include "com/com_holders.h"

void Probe(vsn::ComPtr<ISensor>& sensor) {
    vsn::ComPtr<ISensor> again;
#if VSN_CASE == 0
    sensor->QueryInterface(IID_PPV_ARGS(again.Put()));
    (void)sensor.As(again);
#elif VSN_CASE == 1
    sensor->AddRef();
#elif VSN_CASE == 2
    sensor->Release();
#endif
}
