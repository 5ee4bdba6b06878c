// What the demo says at the end of a run: the figures against the period asked, and the
// simulator's balance as one sentence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "demo/view/summary_text.h"

namespace vsn::demo {
namespace {

using Lines = std::vector<std::string>;

// A log of `count` samples `intervalMs` apart from 100 ms, the period asked at `askedAt`.
SampleLog EvenRun(int count, double intervalMs, std::uint32_t askedMs, double askedAt) {
    SampleLog log;
    log.AddPeriodChange(askedAt, askedMs);
    for (int index = 0; index < count; ++index) log.AddSample({100.0 + index * intervalMs, 0.0, 0.0, -1.0});
    return log;
}

TEST(SummaryText, GivesTheRateAndTheIntervalsAgainstThePeriodAsked) {
    const struct {
        SampleLog log;
        Lines lines;
    } rows[] = {
        {EvenRun(11, 100.0, 100, 0.0),
         {"  rate      10.0 samples/s over 1.00 s, from the first sample to the last",
          "  interval  min 100.0 ms, mean 100.0 ms, max 100.0 ms",
          "  asked     100 ms; 100.0 ms on average since, within 10 % of it"}},
        // Below the sensor's minimum: the intervals are its own.
        {EvenRun(5, 16.0, 10, 0.0),
         {"  rate      62.5 samples/s over 0.06 s, from the first sample to the last",
          "  interval  min 16.0 ms, mean 16.0 ms, max 16.0 ms",
          "  asked     10 ms; 16.0 ms on average since, not within 10 % of it"}},
        // Asked after the last sample but one: no interval since.
        {EvenRun(3, 50.0, 20, 160.0),
         {"  rate      20.0 samples/s over 0.10 s, from the first sample to the last",
          "  interval  min 50.0 ms, mean 50.0 ms, max 50.0 ms", "  asked     20 ms; no interval since"}},
        {EvenRun(1, 50.0, 20, 0.0), {"  rate      - (fewer than two samples)"}},
        {EvenRun(0, 50.0, 20, 0.0), {"  rate      - (fewer than two samples)"}},
    };
    for (const auto& row : rows) EXPECT_EQ(SummaryLines(row.log.Summarize()), row.lines);

    // Intervals that vary, a period changed halfway, none asked at all.
    SampleLog log;
    log.AddPeriodChange(0.0, 100);
    for (const double time : {0.0, 90.0, 200.0, 300.0}) log.AddSample({time, 0.0, 0.0, 1.0});
    log.AddPeriodChange(300.0, 20);
    for (const double time : {320.0, 340.0, 361.0}) log.AddSample({time, 0.0, 0.0, 1.0});
    EXPECT_EQ(SummaryLines(log.Summarize()),
              (Lines{"  rate      16.6 samples/s over 0.36 s, from the first sample to the last",
                     "  interval  min 20.0 ms, mean 60.2 ms, max 110.0 ms",
                     "  asked     20 ms; 20.5 ms on average since, within 10 % of it"}));
    // The sensor's minimum, when the host learned it, is named where the period asked is below it.
    const struct {
        std::uint32_t askedMs;
        std::optional<std::uint32_t> minimumMs;
        std::string line;
    } minimums[] = {
        {10, 16,
         "  asked     10 ms; 16.0 ms on average since, not within 10 % of it; below the sensor's minimum, 16 ms, "
         "which applies instead"},
        {16, 16, "  asked     16 ms; 16.0 ms on average since, within 10 % of it"},
        {10, std::nullopt, "  asked     10 ms; 16.0 ms on average since, not within 10 % of it"},
    };
    for (const auto& row : minimums) {
        RunSummary summary = EvenRun(5, 16.0, row.askedMs, 0.0).Summarize();
        summary.sensorMinimumMs = row.minimumMs;
        EXPECT_EQ(SummaryLines(summary).back(), row.line);
    }
    SampleLog unasked;
    unasked.AddSample({0.0, 0.0, 0.0, 1.0});
    unasked.AddSample({25.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(SummaryLines(unasked.Summarize()).size(), 2u);
}

TEST(SummaryText, SaysInOneSentenceWhatTheLibraryGaveBackAndWhatItKeeps) {
    const struct {
        VsnSimCensus alive;  // managers, collections, sensors, reports, valueSets, classObjects
        bool sensorInUse;
        const char* sentence;
    } rows[] = {
        {{1, 0, 1, 0, 0, 0},
         true,
         "all objects handed to the library were given back, but for the manager and the sensor, which it keeps while "
         "it is "
         "loaded: by design, all is well"},
        {{1, 0, 0, 0, 0, 0},
         false,
         "all objects handed to the library were given back, but for the manager, which it keeps while it is loaded: "
         "by "
         "design, all is well"},
        {{0, 0, 0, 0, 0, 0}, false, "all objects handed to the library were given back"},
        {{0, 0, 0, 0, 0, 0}, true, "all objects handed to the library were given back"},
        // A sensor alive after a setup that failed is not one the library keeps.
        {{1, 0, 1, 0, 0, 0},
         false,
         "not all objects handed to the library were given back: 1 sensor still alive, besides the manager, which it "
         "keeps while it is loaded (by design)"},
        {{1, 0, 1, 2, 3, 0},
         true,
         "not all objects handed to the library were given back: 3 value sets and 2 data reports still alive, "
         "besides the manager and the sensor, which it keeps while it is loaded (by design)"},
        {{2, 1, 2, 1, 1, 1},
         true,
         "not all objects handed to the library were given back: 1 sensor manager, 1 sensor collection, 1 sensor, "
         "1 value set, 1 data report and 1 class object still alive, besides the manager and the sensor, which it "
         "keeps while it is loaded (by design)"},
        {{0, 4, 0, 0, 0, 0},
         true,
         "not all objects handed to the library were given back: 4 sensor collections still alive"},
    };
    for (const auto& row : rows) EXPECT_EQ(BalanceSentence(row.alive, row.sensorInUse), row.sentence);
}

}  // namespace
}  // namespace vsn::demo
