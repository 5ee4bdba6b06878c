// Records from the receiver are outside input: any bytes at all reach the dispatcher, which
// must read at most its first twelve and make at most one callback call.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "log/log_line.h"
#include "msg/msg_dispatch.h"

namespace {

int g_calls = 0;
void CountEnable(std::int32_t, std::int32_t enable) {
    if (enable != 0 && enable != 1) std::abort();
    ++g_calls;
}
void CountPeriod(std::int32_t, std::uint32_t) { ++g_calls; }
void CheckLine(const char* line) {
    if (std::strlen(line) > 1023) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    vsn::SetLogCallback(CheckLine);
    vsn::InstallMessageCallbacks(size % 2 ? CountEnable : nullptr, size % 3 ? CountPeriod : nullptr);
    // Exactly as many bytes as the dispatcher may read, so ASan sees any read beyond them.
    const std::size_t used = size < 12 ? size : 12;
    std::vector<std::uint8_t> record(bytes, bytes + used);
    record.resize(12);
    g_calls = 0;
    vsn::DispatchMessage(reinterpret_cast<const SensorMsg*>(record.data()));
    if (g_calls > 1) std::abort();
    return 0;
}
