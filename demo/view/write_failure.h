// Why a write of the demo's output failed, taken at the moment it failed: the system's reason,
// and whether it was a pipe whose reader has gone (`vexa-sensor-demo | head -1`), which ends
// the run without a line of its own.
//
// Threads: no state of its own.
#pragma once

#include <string>

namespace vsn::demo {

struct WriteFailure {
    int error = 0;            // the errno value; 0: no failure
    bool pipeClosed = false;  // the reader of a pipe has gone

    explicit operator bool() const { return error != 0; }
};

// The failure of the write or flush that has just failed, read at once: errno (EIO when it says
// nothing), and whether the output was a pipe with no reader. On Windows that is the system's
// last error (ERROR_NO_DATA and its kin), which the C run time under Wine calls EINVAL.
WriteFailure LastWriteFailure();

// The system's text of the failure, "No space left on device".
std::string FailureReason(const WriteFailure& failure);

// Keeps the first failure of several writes: `first` unless it is none.
inline void KeepFirst(WriteFailure& first, const WriteFailure& next) {
    if (!first) first = next;
}

}  // namespace vsn::demo
