// The run as the demo's receiver saw it, for the viewer: every sample, every sample period the
// receiver asked for and every orientation set, each with its time in ms since the run began,
// and the run's statistics from them.
//
// Threads: none of its own; the caller serialises every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexa_sensor_receiver.h"

namespace vsn::demo {

struct Sample {
    double timeMs = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;  // g, NaN where the record says the value is not a number
};

struct PeriodChange {
    double timeMs = 0.0;
    std::uint32_t periodMs = 0;
};

struct OrientationChange {
    double timeMs = 0.0;
    std::uint32_t orientation = 0;  // 0 to 3, as HostSetOrientation takes it
};

// How far the mean interval may be from the period asked and still count as near it (a fraction).
inline constexpr double kPeriodTolerance = 0.10;

struct RunSummary {
    std::size_t samples = 0;
    double durationMs = 0.0;  // from the first sample to the last
    double meanRate = 0.0;    // samples per second over that time; 0 below two samples
    // Intervals between consecutive samples, ms; all 0 below two samples.
    double minIntervalMs = 0.0;
    double meanIntervalMs = 0.0;
    double maxIntervalMs = 0.0;
    // The period in force at the end: the last the receiver asked for; none when it asked none.
    std::optional<std::uint32_t> askedPeriodMs;
    // The intervals between samples that both came after that request, and their mean in ms
    // (0 without any): what the asked period is to be compared with.
    std::size_t intervalsSinceAsked = 0;
    double meanIntervalSinceAskedMs = 0.0;
    // That mean within kPeriodTolerance of the asked period; false without an asked period (or a
    // zero one) or without intervals since.
    bool nearAskedPeriod = false;
    // The sensor's minimum period, ms, as the host learned it; none when it did not. An asked
    // period below it gets the minimum.
    std::optional<std::uint32_t> sensorMinimumMs;
};

class SampleLog {
public:
    // Room for `expectedSamples` samples is set aside at once; the log grows past it as needed.
    explicit SampleLog(std::size_t expectedSamples = 16384);

    // Times are in ms since the run began and never go back from the entry before of their kind.
    void AddSample(const Sample& sample);
    void AddPeriodChange(double timeMs, std::uint32_t periodMs);
    void AddOrientationChange(double timeMs, std::uint32_t orientation);
    // A record crossing the transport, decoded: an AccelerometerEvent is a sample, a
    // SetSensorPeriod a period change; other types are not kept. True when the record was kept.
    bool AddRecord(double timeMs, const VsnRecvEvent& record);

    std::span<const Sample> samples() const { return samples_; }
    std::span<const PeriodChange> periodChanges() const { return periods_; }
    std::span<const OrientationChange> orientationChanges() const { return orientations_; }

    RunSummary Summarize() const;

    // Samples per second over the second that ends at `nowMs`: the samples of (nowMs - 1000,
    // nowMs]. In the run's first second, that is the samples so far.
    double RateOverLastSecond(double nowMs) const;

    // The interval between the last two samples, ms; none below two samples.
    std::optional<double> LastIntervalMs() const;

private:
    std::vector<Sample> samples_;
    std::vector<PeriodChange> periods_;
    std::vector<OrientationChange> orientations_;
};

}  // namespace vsn::demo
