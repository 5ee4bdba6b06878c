// CDummyModule: the library's COM module object. Its only visible effect is the process
// server count that each live SensorEventHandler holds; it joins no apartment, registers no
// class object and starts no thread.
#pragma once

#include "vsn/platform.h"

namespace vsn {

class CDummyModule {
public:
    void Lock() noexcept { CoAddRefServerProcess(); }
    // The count CoReleaseServerProcess returns is not acted on: nothing is posted or signalled
    // when it reaches zero.
    void Unlock() noexcept { CoReleaseServerProcess(); }
};

CDummyModule& TheModule() noexcept;

}  // namespace vsn
