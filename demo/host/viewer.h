// What the receiver makes of the records that cross the transport, for the one looking at the
// sensor: each is stamped with the ms since the run began and kept in the run's log (samples,
// periods asked, orientations set: sample_log.h) for the status block, the summary and the
// plot; each sample is written to the CSV as it comes; and each record is printed as a line,
// "  1234.5 ms  receiver <- AccelerometerEvent ...", but for the samples in the live view,
// whose status block shows them instead. The first sample printed after a DisableSensor gets a
// note: it was on its way before the disable.
//
// Threads: every member from any thread, one at a time under the viewer's lock; Cross comes
// on the sensor's thread for samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo/host/console.h"
#include "demo/view/csv_writer.h"
#include "demo/view/sample_log.h"
#include "demo/view/svg_plot.h"
#include "vexa_sensor_receiver.h"

namespace vsn::demo {

class Viewer {
public:
    using Clock = std::chrono::steady_clock;

    // `csv`, when not null, stays the caller's and must outlive the viewer. `live`: the samples
    // are not printed.
    Viewer(Console& console, std::FILE* csv, bool live);

    // The run begins now: times are from here.
    void Begin();

    // A record crossing, decoded, `direction` "->" from the receiver or "<-" to it. Allocates
    // nothing while the log has room.
    void Cross(const char* direction, const VsnRecvEvent& record);
    // The host set the display orientation.
    void OrientationSet(std::uint32_t orientation);

    // The status block now (live_view.h).
    std::vector<std::string> StatusLines() const;
    RunSummary Summarize() const;
    std::string Plot(const PlotOptions& options) const;
    // Flushes the CSV: its rows, and false when a write failed.
    bool FinishCsv(std::uint64_t& rows);
    // The first write of the CSV that failed, with its reason; none while all went (or no CSV).
    WriteFailure CsvFailure() const;

private:
    double NowMs() const;

    mutable std::mutex mutex_;
    Console& console_;
    const bool live_;
    bool disableAsked_ = false;  // the receiver's last request of the two was DisableSensor
    bool lateNoted_ = false;     // a sample after it has been explained
    std::optional<CsvWriter> csv_;
    SampleLog log_;
    Clock::time_point start_ = Clock::now();
};

}  // namespace vsn::demo
