/*
 * Supplies the readings of a stream from one of two sources, a computed gravity signal that does
 * not end or the rows of a trace. Both are built by the factory functions and used through
 * ReportSource. The trace source carries its position from call to call, so the order of calls
 * decides what it returns.
 */
#include "simulator/report_source.h"

#include <utility>

namespace vsn::sim {

namespace {

class GravitySource final : public ReportSource {
public:
    explicit GravitySource(std::uint32_t noiseStart) : signal_(noiseStart) {}

    bool Next(Duration sinceStart, Acceleration& reading) override {
        reading = signal_.SampleAt(std::chrono::duration<double>(sinceStart).count());
        return true;
    }

private:
    GravitySignal signal_;
};

class TraceSource final : public ReportSource {
public:
    TraceSource(Trace trace, bool loop) : trace_(std::move(trace)), loop_(loop) {}

    bool Next(Duration sinceStart, Acceleration& reading) override {
        if (ended_) return false;
        std::size_t index = next_;
        if (trace_.timed) {
            // The first report after a wrap becomes time 0 of the new round, whatever the time
            // since the stream started.
            if (restart_) roundStart_ = sinceStart;
            restart_ = false;
            const double ms = std::chrono::duration<double, std::milli>(sinceStart - roundStart_).count();
            // Searched from the first row each time. With rows at 0, 10 and 20 ms, a report at 15
            // ms takes the second, and one at 25 ms takes the last even if the second was never
            // reported.
            index = 0;
            while (index + 1 < trace_.rows.size() && trace_.rows[index + 1].timeMs <= ms) ++index;
        }
        reading = trace_.rows[index].g;
        next_ = index + 1;
        if (next_ == trace_.rows.size()) {
            next_ = 0;
            restart_ = true;
            // The last row is still returned by this call; without loop, the next call returns
            // false.
            ended_ = !loop_;
        }
        return true;
    }

private:
    Trace trace_;
    bool loop_;
    bool ended_ = false;
    bool restart_ = false;  // timed: the next report starts a round
    std::size_t next_ = 0;  // untimed: the row of the next report
    Duration roundStart_{};
};

}  // namespace

std::unique_ptr<ReportSource> MakeGravitySource(std::uint32_t noiseStart) {
    return std::make_unique<GravitySource>(noiseStart);
}

std::unique_ptr<ReportSource> MakeTraceSource(Trace trace, bool loop) {
    return std::make_unique<TraceSource>(std::move(trace), loop);
}

}  // namespace vsn::sim
