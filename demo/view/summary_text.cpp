/*
 * Builds the closing sentences of a run as strings and prints nothing itself. SummaryLines only
 * formats figures that are already worked out, with the optional ones deciding which clauses
 * appear. BalanceSentence first sets apart the objects expected to stay alive, then lists what
 * remains, so its verdict depends on that subtraction.
 */
#include "demo/view/summary_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/view/number_text.h"

namespace vsn::demo {

namespace {

std::string Fixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

// "a", "a and b", "a, b and c".
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index != 0) text += index + 1 == parts.size() ? " and " : ", ";
        text += parts[index];
    }
    return text;
}

}  // namespace

std::vector<std::string> SummaryLines(const RunSummary& summary) {
    // This return comes before the asked period is looked at, so a run this short does not mention
    // it.
    if (summary.samples < 2) return {"  rate      - (fewer than two samples)"};
    std::vector<std::string> lines = {
        "  rate      " + Fixed(summary.meanRate, 1) + " samples/s over " + Fixed(summary.durationMs / 1000.0, 2) +
            " s, from the first sample to the last",
        "  interval  min " + Fixed(summary.minIntervalMs, 1) + " ms, mean " + Fixed(summary.meanIntervalMs, 1) +
            " ms, max " + Fixed(summary.maxIntervalMs, 1) + " ms"};
    // Tests that a period was asked, not its value: a period of 0 gets its line too, with "not
    // within" once there are intervals to compare.
    if (summary.askedPeriodMs) {
        std::string asked = "  asked     " + std::to_string(*summary.askedPeriodMs) + " ms; ";
        if (summary.intervalsSinceAsked == 0) {
            asked += "no interval since";
        } else {
            asked += Fixed(summary.meanIntervalSinceAskedMs, 1) + " ms on average since, ";
            asked += summary.nearAskedPeriod ? "within " : "not within ";
            // Rounded rather than cut, since the product of a fraction and 100 may fall just below
            // the whole number.
            asked += std::to_string(static_cast<int>(std::lround(kPeriodTolerance * 100))) + " % of it";
        }
        // Summarize leaves the minimum unset, so this clause appears only when the caller has
        // filled it in.
        if (summary.sensorMinimumMs && *summary.askedPeriodMs < *summary.sensorMinimumMs) {
            asked += "; below the sensor's minimum, " + std::to_string(*summary.sensorMinimumMs) +
                     " ms, which applies instead";
        }
        lines.push_back(std::move(asked));
    }
    return lines;
}

std::string BalanceSentence(const VsnSimCensus& alive, bool sensorInUse) {
    // What the library keeps for its lifetime: the manager of HostInit, the sensor of its setup.
    const std::int32_t keptManagers = std::min(alive.managers, 1);
    // At most one of each kind is excused: with two managers alive, one is kept and one is
    // reported as left over. Without `sensorInUse` a live sensor is always a leftover.
    const std::int32_t keptSensors = sensorInUse ? std::min(alive.sensors, 1) : 0;
    std::vector<std::string> kept;
    if (keptManagers != 0) kept.emplace_back("the manager");
    if (keptSensors != 0) kept.emplace_back("the sensor");

    const struct {
        std::int32_t count;
        const char* one;
        const char* many;
    } kinds[] = {
        {alive.managers - keptManagers, "sensor manager", "sensor managers"},
        {alive.collections, "sensor collection", "sensor collections"},
        {alive.sensors - keptSensors, "sensor", "sensors"},
        {alive.valueSets, "value set", "value sets"},
        {alive.reports, "data report", "data reports"},
        {alive.classObjects, "class object", "class objects"},
    };
    // Kinds with a zero count are skipped, so an empty list is what means that everything came
    // back.
    std::vector<std::string> left;
    for (const auto& kind : kinds) {
        if (kind.count != 0) left.push_back(CountOf(kind.count, kind.one, kind.many));
    }
    // Stays empty when nothing is kept, which both endings test to drop their clause. With both
    // kept it starts "the manager and the sensor, which it keeps".
    const std::string keeps = kept.empty() ? "" : Join(kept) + ", which it keeps while it is loaded";
    if (left.empty()) {
        return "all objects handed to the library were given back" +
               (keeps.empty() ? "" : ", but for " + keeps + ": by design, all is well");
    }
    return "not all objects handed to the library were given back: " + Join(left) + " still alive" +
           (keeps.empty() ? "" : ", besides " + keeps + " (by design)");
}

}  // namespace vsn::demo
