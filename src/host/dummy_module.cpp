#include "host/dummy_module.h"

namespace vsn {
namespace {
// Set up with the library's static data, as a COM module object is.
CDummyModule g_module;
}  // namespace

CDummyModule& TheModule() noexcept { return g_module; }

}  // namespace vsn
