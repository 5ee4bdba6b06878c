/*
 * Settles axis reads that did not yield a VT_R8, and writes the log line for a decoding that
 * failed.
 */
#include "host/accelerometer.h"

#include "log/log_line.h"
#include "log/status_text.h"

namespace vsn {
namespace accelerometer {

HRESULT ReadOtherAnswer(HRESULT status, const PROPVARIANT& value, float& g) noexcept {
    if (FAILED(status)) return status;
    // A successful read of, say, a VT_I4 becomes a failure status here, so ReadAxis returns false.
    if (value.vt != VT_R4) return DISP_E_TYPEMISMATCH;
    g = value.fltVal;
    return S_OK;
}

}  // namespace accelerometer

void LogSampleFailure(const SampleFailure& failure) noexcept {
    static constexpr log_format::Format<StatusText> kLines[3] = {
        "Cannot get accelerometer X value: %s",
        "Cannot get accelerometer Y value: %s",
        "Cannot get accelerometer Z value: %s",
    };
    // Tested first, since axis -1 would index before the start of kLines.
    if (failure.axis < 0) return LogLine("%s No data report", "SensorEventHandler::OnDataUpdated");
    LogLine(kLines[failure.axis], HResultText(failure.status));
}

}  // namespace vsn
