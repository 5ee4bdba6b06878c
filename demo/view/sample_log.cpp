/*
 * Appends samples, period changes and orientations to three separate vectors and works out
 * statistics from the first two afresh at each request, caching nothing. Records enter through the
 * Add methods; Summarize walks the whole sample vector, while the rate query finds its window by
 * binary search. Both searches rely on sample times that never go back. An append may reallocate,
 * so a span from the accessors holds only until the next append of its kind.
 */
#include "demo/view/sample_log.h"

#include <algorithm>
#include <cmath>

#include "demo/view/record_text.h"

namespace vsn::demo {

SampleLog::SampleLog(std::size_t expectedSamples) { samples_.reserve(expectedSamples); }

void SampleLog::AddSample(const Sample& sample) { samples_.push_back(sample); }

void SampleLog::AddPeriodChange(double timeMs, std::uint32_t periodMs) { periods_.push_back({timeMs, periodMs}); }

void SampleLog::AddOrientationChange(double timeMs, std::uint32_t orientation) {
    orientations_.push_back({timeMs, orientation});
}

bool SampleLog::AddRecord(double timeMs, const VsnRecvEvent& record) {
    if (record.type == VSN_RECV_ACCELEROMETER_EVENT) {
        AddSample({timeMs, record.x, record.y, record.z});
        return true;
    }
    if (record.type == VSN_RECV_SET_SENSOR_PERIOD) {
        AddPeriodChange(timeMs, PeriodOf(record));
        return true;
    }
    return false;
}

RunSummary SampleLog::Summarize() const {
    RunSummary summary;
    summary.samples = samples_.size();
    // Set before the early return, so that a run with too few samples still reports the period
    // asked.
    if (!periods_.empty()) summary.askedPeriodMs = periods_.back().periodMs;
    if (samples_.size() < 2) return summary;

    summary.durationMs = samples_.back().timeMs - samples_.front().timeMs;
    // The rate counts intervals, not samples: 30 samples over 2900 ms make 29 intervals, a mean of
    // 100 ms and 10 samples/s.
    const double intervals = static_cast<double>(samples_.size() - 1);
    summary.meanIntervalMs = summary.durationMs / intervals;
    summary.meanRate = summary.durationMs > 0.0 ? intervals * 1000.0 / summary.durationMs : 0.0;
    // Seeded from a real interval, as the default 0 would stick as the minimum; the loop therefore
    // starts at the second one.
    summary.minIntervalMs = summary.maxIntervalMs = samples_[1].timeMs - samples_[0].timeMs;
    for (std::size_t index = 2; index < samples_.size(); ++index) {
        const double interval = samples_[index].timeMs - samples_[index - 1].timeMs;
        summary.minIntervalMs = std::min(summary.minIntervalMs, interval);
        summary.maxIntervalMs = std::max(summary.maxIntervalMs, interval);
    }

    if (!summary.askedPeriodMs) return summary;
    // The first sample after the request: one at the request's time came before it took effect.
    const double askedAt = periods_.back().timeMs;
    const auto first = std::upper_bound(samples_.begin(), samples_.end(), askedAt,
                                        [](double time, const Sample& sample) { return time < sample.timeMs; });
    // With samples at 0, 100, 200 and 300 ms and a request at 100, `first` is the one at 200,
    // `since` is 2 and one interval of 100 ms is left.
    const auto since = static_cast<std::size_t>(samples_.end() - first);
    if (since < 2) return summary;
    summary.intervalsSinceAsked = since - 1;
    summary.meanIntervalSinceAskedMs =
        (samples_.back().timeMs - first->timeMs) / static_cast<double>(summary.intervalsSinceAsked);
    const double asked = *summary.askedPeriodMs;
    summary.nearAskedPeriod =
        asked > 0.0 && std::fabs(summary.meanIntervalSinceAskedMs - asked) <= kPeriodTolerance * asked;
    return summary;
}

double SampleLog::RateOverLastSecond(double nowMs) const {
    const auto byTimeAfter = [](double time, const Sample& sample) { return time < sample.timeMs; };
    const auto end = std::upper_bound(samples_.begin(), samples_.end(), nowMs, byTimeAfter);
    // Searching only up to `end` keeps the count from going negative. For nowMs 2500 a sample at
    // 1500 is left out and one at 2500 is counted.
    const auto begin = std::upper_bound(samples_.begin(), end, nowMs - 1000.0, byTimeAfter);
    return static_cast<double>(end - begin);
}

std::optional<double> SampleLog::LastIntervalMs() const {
    if (samples_.size() < 2) return std::nullopt;
    return samples_.back().timeMs - samples_[samples_.size() - 2].timeMs;
}

}  // namespace vsn::demo
