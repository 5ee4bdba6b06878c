// What a stream reports: a reading for each report it makes, until it ends.
//
// Threads: one stream thread owns a source and calls it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "simulator/gravity_signal.h"
#include "simulator/trace_file.h"

namespace vsn::sim {

class ReportSource {
public:
    using Duration = std::chrono::steady_clock::duration;

    virtual ~ReportSource() = default;
    // The reading of a report made `sinceStart` after the stream started; false when the
    // stream has ended (and makes no more reports).
    virtual bool Next(Duration sinceStart, Acceleration& reading) = 0;
};

// Gravity turning through the axes (GravitySignal), with noise from `noiseStart`.
std::unique_ptr<ReportSource> MakeGravitySource(std::uint32_t noiseStart);

// The trace's rows: without a time column the next row each report, with one the row in force
// at the report's time (the last row whose time has come; the first before it). After the report
// of the last row the trace starts over with `loop` (the next report is at its time 0), else the
// stream ends.
std::unique_ptr<ReportSource> MakeTraceSource(Trace trace, bool loop);

}  // namespace vsn::sim
