// The viewer's log of the run: what it keeps of the records and the statistics it draws from them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "demo/view/record_text.h"
#include "demo/view/sample_log.h"

namespace vsn::demo {
namespace {

// A record as the library builds it, decoded as the demo's receiver decodes it.
VsnRecvEvent Decoded(const SensorMsg& msg) { return DecodeRecord(WireBytes(msg)); }

// Builds a log from times alone; the acceleration is the same in each sample, as the statistics
// tested with it depend on when samples came.
SampleLog LogOf(const std::vector<double>& timesMs) {
    SampleLog log;
    for (const double time : timesMs) log.AddSample({time, 0.0, 0.0, -1.0});
    return log;
}

TEST(SampleLog, KeepsSamplesAndPeriodRequestsOfTheRecordsDecodedAndNothingElse) {
    SampleLog log;
    // AddRecord's result tells whether the log kept the record: samples and period requests give
    // true, the enable and stop records below give false.
    EXPECT_TRUE(log.AddRecord(5.0, Decoded({1, AccelerometerEvent, {-4521, -10002, 999812}, 0})));
    // A sample whose x is not a number is still a sample: it is kept, and x reads back as NaN.
    EXPECT_TRUE(
        log.AddRecord(6.0, Decoded({1, AccelerometerEvent, {std::numeric_limits<std::int64_t>::min(), 0, 0}, 0})));
    // Only the low 32 bits of values[0] carry the period.
    EXPECT_TRUE(log.AddRecord(7.0, Decoded({1, SetSensorPeriod, {0x100000032, 0, 0}, 0})));
    EXPECT_FALSE(log.AddRecord(8.0, Decoded({1, EnableSensor, {}, 0})));
    EXPECT_FALSE(log.AddRecord(9.0, Decoded({0, StopReceiver, {}, 0})));

    // Asserted, not expected, because the lines below index both samples.
    ASSERT_EQ(log.samples().size(), 2u);
    EXPECT_EQ(log.samples()[0].timeMs, 5.0);
    EXPECT_DOUBLE_EQ(log.samples()[0].x, 0.004521);
    EXPECT_DOUBLE_EQ(log.samples()[0].y, 0.010002);
    EXPECT_DOUBLE_EQ(log.samples()[0].z, -0.999812);
    EXPECT_TRUE(std::isnan(log.samples()[1].x));
    ASSERT_EQ(log.periodChanges().size(), 1u);
    EXPECT_EQ(log.periodChanges()[0].timeMs, 7.0);
    // 0x100000032 cut to its low 32 bits is 0x32, which is 50.
    EXPECT_EQ(log.periodChanges()[0].periodMs, 50u);
    EXPECT_TRUE(log.orientationChanges().empty());

    // An orientation change has its own method and doesn't come from a record, which is why the
    // list was empty until here.
    log.AddOrientationChange(10.0, 3);
    ASSERT_EQ(log.orientationChanges().size(), 1u);
    EXPECT_EQ(log.orientationChanges()[0].orientation, 3u);
}

TEST(SampleLog, SummarizesTheIntervalsOfKnownRuns) {
    // The rate counts intervals, not samples: five samples over 400 ms are four intervals, so 10 a
    // second and not 12.5. The uneven run has intervals of 20, 60 and 10 ms, so the least is 10,
    // the mean 90 / 3 = 30 and the greatest 60. Two samples at the same time last 0 ms, and the
    // rate must be 0 there instead of a division by zero.
    const struct {
        const char* what;
        std::vector<double> times;
        std::size_t samples;
        double durationMs, meanRate, minMs, meanMs, maxMs;
    } rows[] = {
        {"none", {}, 0, 0, 0, 0, 0, 0},
        {"one", {40}, 1, 0, 0, 0, 0, 0},
        {"steady 100 ms", {0, 100, 200, 300, 400}, 5, 400, 10, 100, 100, 100},
        {"uneven", {10, 30, 90, 100}, 4, 90, 1000.0 / 30, 10, 30, 60},
        {"two at once", {50, 50}, 2, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        const RunSummary summary = LogOf(row.times).Summarize();
        EXPECT_EQ(summary.samples, row.samples) << row.what;
        EXPECT_DOUBLE_EQ(summary.durationMs, row.durationMs) << row.what;
        EXPECT_DOUBLE_EQ(summary.meanRate, row.meanRate) << row.what;
        EXPECT_DOUBLE_EQ(summary.minIntervalMs, row.minMs) << row.what;
        EXPECT_DOUBLE_EQ(summary.meanIntervalMs, row.meanMs) << row.what;
        EXPECT_DOUBLE_EQ(summary.maxIntervalMs, row.maxMs) << row.what;
        // No period was asked in these runs, so there is nothing to compare with and both fields
        // must be false or empty.
        EXPECT_FALSE(summary.askedPeriodMs) << row.what;
        EXPECT_FALSE(summary.nearAskedPeriod) << row.what;
    }
}

TEST(SampleLog, ComparesTheLastPeriodAskedWithTheIntervalsThatCameAfterIt) {
    // An interval counts when both its samples came after the last request. For the request at
    // 210, those are 255, 305 and 355: two intervals of 50 ms, while the one from 205 to 255 is
    // left out. A mean of 109 is near 100 and 89 is not, so the tolerance lies between 9% and 11%.
    // A period of 0 is a real request, unlike an empty one, but no mean is near it.
    const struct {
        const char* what;
        std::vector<double> times;
        std::vector<PeriodChange> periods;
        std::optional<std::uint32_t> asked;
        std::size_t intervalsSince;
        double meanSinceMs;
        bool near;
    } rows[] = {
        {"asked before the first", {10, 110, 210, 310}, {{0, 100}}, 100, 3, 100, true},
        {"9% slow", {5, 114, 223}, {{0, 100}}, 100, 2, 109, true},
        {"11% fast", {5, 94, 183}, {{0, 100}}, 100, 2, 89, false},
        // Only the intervals after the second request count, not the 100 ms ones before.
        {"changed midway", {5, 105, 205, 255, 305, 355}, {{0, 100}, {210, 50}}, 50, 2, 50, true},
        // A sample at the request's very time came before it took effect.
        {"a sample at the request", {5, 105, 205, 255}, {{0, 100}, {205, 50}}, 50, 0, 0, false},
        {"asked after the last", {5, 105, 205}, {{500, 20}}, 20, 0, 0, false},
        {"zero asked", {5, 15, 25}, {{0, 0}}, 0, 2, 10, false},
    };
    for (const auto& row : rows) {
        // The samples go in first and the requests after them, though some requests have earlier
        // times. The summary must therefore go by the times and not by the order of the calls.
        SampleLog log = LogOf(row.times);
        for (const PeriodChange& change : row.periods) log.AddPeriodChange(change.timeMs, change.periodMs);
        const RunSummary summary = log.Summarize();
        EXPECT_EQ(summary.askedPeriodMs, row.asked) << row.what;
        EXPECT_EQ(summary.intervalsSinceAsked, row.intervalsSince) << row.what;
        EXPECT_DOUBLE_EQ(summary.meanIntervalSinceAskedMs, row.meanSinceMs) << row.what;
        EXPECT_EQ(summary.nearAskedPeriod, row.near) << row.what;
    }
}

TEST(SampleLog, CountsTheRateOverTheSecondUpToNow) {
    // A sample every 100 ms from 0 to 3000 ms.
    std::vector<double> times;
    // 31 samples, both ends included.
    for (int sample = 0; sample <= 30; ++sample) times.push_back(sample * 100.0);
    const SampleLog log = LogOf(times);
    // The rate is a plain count over (now - 1000, now], not scaled up while less than a second has
    // passed: at 450 the samples from 0 to 400 give 5. At 3500 those from 2600 to 3000 remain,
    // again 5, and at 4000 the one at 3000 has just dropped out.
    const struct {
        double nowMs;
        double rate;
    } rows[] = {
        {-1, 0},     // before the first
        {0, 1},      // the first second: what came so far
        {450, 5},    //
        {1000, 10},  // (0, 1000]: the sample at 0 is out, the one at 1000 in
        {1050, 10},  //
        {2999, 10},  //
        {3000, 10},  //
        {3500, 5},   // after the last
        {4000, 0},   //
    };
    for (const auto& row : rows) EXPECT_EQ(log.RateOverLastSecond(row.nowMs), row.rate) << row.nowMs;
}

TEST(SampleLog, GivesTheLastIntervalOnceThereAreTwoSamples) {
    // One sample makes no interval, so the result is empty and not 0, which would read as two
    // samples at once.
    EXPECT_FALSE(LogOf({}).LastIntervalMs());
    EXPECT_FALSE(LogOf({5}).LastIntervalMs());
    // The last interval, 112.5 - 100, and not the first, 95. The numbers have exact binary forms,
    // so plain equality holds.
    EXPECT_EQ(LogOf({5, 100, 112.5}).LastIntervalMs(), 12.5);
}

}  // namespace
}  // namespace vsn::demo
