/*
 * Records what crosses between host and receiver, and answers questions about it from the same
 * log. Cross stamps a record, logs it, writes a sample to the CSV and prints the line; the status,
 * summary and plot are worked out from the log on request. One mutex covers the log, the CSV and
 * the flags, and Begin should come before the first record, since times count from it.
 */
#include "demo/host/viewer.h"

#include <cstring>

#include "demo/view/live_view.h"
#include "demo/view/record_text.h"

namespace vsn::demo {

Viewer::Viewer(Console& console, std::FILE* csv, bool live) : console_(console), live_(live) {
    if (csv != nullptr) csv_.emplace(csv);
}

void Viewer::Begin() {
    std::lock_guard lock(mutex_);
    start_ = Clock::now();
}

double Viewer::NowMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

void Viewer::Cross(const char* direction, const VsnRecvEvent& record) {
    std::lock_guard lock(mutex_);
    // Taken under the lock, so times enter the log in rising order even when threads compete.
    const double timeMs = NowMs();
    log_.AddRecord(timeMs, record);
    const bool sample = record.type == VSN_RECV_ACCELEROMETER_EVENT;
    // Either request allows a new note; only a disable makes the next printed sample worth one.
    if (record.type == VSN_RECV_ENABLE_SENSOR || record.type == VSN_RECV_DISABLE_SENSOR) {
        disableAsked_ = record.type == VSN_RECV_DISABLE_SENSOR;
        lateNoted_ = false;
    }
    // The log comes first because the CSV row is the sample it has just added.
    if (sample && csv_) csv_->Write(log_.samples().back());
    if (sample && live_) return;
    char line[32 + kRecordTextChars];
    const int stamp = std::snprintf(line, sizeof line, "%9.1f ms  receiver %s ", timeMs, direction);
    if (stamp <= 0 || static_cast<std::size_t>(stamp) >= sizeof line) return;
    WriteRecordText(record, line + stamp, sizeof line - static_cast<std::size_t>(stamp));
    console_.Record(line);
    // The library may have been delivering it as the disable came: it is no fault.
    if (sample && disableAsked_ && !lateNoted_) {
        lateNoted_ = true;
        console_.Note("demo: that sample was already on its way when the receiver asked to disable the sensor");
    }
}

void Viewer::OrientationSet(std::uint32_t orientation) {
    std::lock_guard lock(mutex_);
    log_.AddOrientationChange(NowMs(), orientation);
}

std::vector<std::string> Viewer::StatusLines() const {
    std::lock_guard lock(mutex_);
    return vsn::demo::StatusLines(StatusAt(log_, NowMs()));
}

RunSummary Viewer::Summarize() const {
    std::lock_guard lock(mutex_);
    return log_.Summarize();
}

std::string Viewer::Plot(const PlotOptions& options) const {
    std::lock_guard lock(mutex_);
    return RenderSvgPlot(log_, options);
}

// Without a CSV this succeeds and leaves `rows` as the caller set it.
bool Viewer::FinishCsv(std::uint64_t& rows) {
    std::lock_guard lock(mutex_);
    if (!csv_) return true;
    const bool written = csv_->Finish();
    rows = csv_->rows();
    return written;
}

WriteFailure Viewer::CsvFailure() const {
    std::lock_guard lock(mutex_);
    return csv_ ? csv_->failure() : WriteFailure{};
}

}  // namespace vsn::demo
