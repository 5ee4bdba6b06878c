// The gate with its process-wide barrier left out, for the contract checker to show what that
// breaks: linked ahead of the library's archive, this definition takes the place of its own.
#include "common/thread_passes.h"

void vsn::gate::ProcessWideBarrier() noexcept {}
