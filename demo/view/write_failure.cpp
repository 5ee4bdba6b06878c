/*
 * Captures the calling thread's error codes in a value before later calls overwrite them, to be
 * worded afterwards.
 */
#include "demo/view/write_failure.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vsn::demo {

WriteFailure LastWriteFailure() {
    WriteFailure failure;
    // Must not stay 0: the failure would then test false and KeepFirst would replace it.
    failure.error = errno != 0 ? errno : EIO;
#ifdef _WIN32
    const DWORD system = GetLastError();
    failure.pipeClosed = failure.error == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE ||
                         system == ERROR_PIPE_NOT_CONNECTED;
#else
    failure.pipeClosed = failure.error == EPIPE;
#endif
    return failure;
}

// Copied into the string, as strerror may reuse its buffer.
std::string FailureReason(const WriteFailure& failure) { return std::strerror(failure.error); }

}  // namespace vsn::demo
