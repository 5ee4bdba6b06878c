// Trace files and what a stream replays from them: the rows read, and the row each report
// takes, with and without a time column, looping or not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "simulator/report_source.h"
#include "simulator/trace_file.h"
#include "support/temporary_file.h"
#include "vsn/platform.h"

namespace vsn::sim {
namespace {

using Ms = std::chrono::milliseconds;

using TraceFile = vsn::testing::TemporaryFile;

Trace Rows(bool timed, std::initializer_list<TraceRow> rows) { return Trace{timed, rows}; }

TEST(TraceFile, ReadsRowsWithOrWithoutAHeaderATimeColumnAndSpaces) {
    const struct {
        const char* text;
        bool timed;
        std::vector<double> firstRow;  // time (when timed), x, y, z
        std::size_t rows;
    } cases[] = {
        {"0.5,-0.25,1\n1,2,3\n", false, {0.5, -0.25, 1}, 2},
        {"x,y,z\n0.5,-0.25,1\n", false, {0.5, -0.25, 1}, 1},
        {"time_ms, x, y, z\r\n0, 0.5, -0.25, 1\r\n16,1,2,3\r\n", true, {0, 0.5, -0.25, 1}, 2},
        {"\xEF\xBB\xBF\n  \t0.5 ,\t-0.25 , +1e0  \n\n\n1,2,3", false, {0.5, -0.25, 1}, 2},
        {"10,1,2,3\n10,4,5,6\n", true, {10, 1, 2, 3}, 2},  // one time twice
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const TraceFile file(row.text);
        Trace trace;
        std::string problem;
        ASSERT_TRUE(ReadTrace(file.path().c_str(), trace, problem)) << problem;
        EXPECT_EQ(trace.timed, row.timed);
        ASSERT_EQ(trace.rows.size(), row.rows);
        const TraceRow& first = trace.rows.front();
        const std::vector<double> read = row.timed ? std::vector<double>{first.timeMs, first.g.x, first.g.y, first.g.z}
                                                   : std::vector<double>{first.g.x, first.g.y, first.g.z};
        EXPECT_EQ(read, row.firstRow);
    }
}

TEST(TraceFile, RefusesWhatIsNotATraceNamingTheLine) {
    const struct {
        const char* text;
        const char* problem;  // after "PATH:"
    } cases[] = {
        {"", "1: no rows"},
        {"x,y,z\n\n", "3: no rows"},
        {"1,2,3\n4,5\n", "2: 2 fields; a row is x,y,z or time_ms,x,y,z (g, ms)"},
        {"1,2,3\n4,5,6,7,8\n", "2: 5 fields; a row is x,y,z or time_ms,x,y,z (g, ms)"},
        {"0,1,2,3\n4,5,6\n", "2: 3 fields where the rows before have 4"},
        {"1,2,3\n1,two,3\n", "2: field 2, 'two', is not a number"},
        {"1,2,3\n1,,3\n", "2: field 2 is empty"},
        {"1,2,nan\n", "1: field 3, 'nan', is not a number"},
        {"1,2,3\n1,2,1e999\n", "2: field 3, '1e999', is not a number"},
        {"-5,1,2,3\n", "1: the time is below 0"},
        {"10,1,2,3\n5,1,2,3\n", "2: the time goes back from the row before"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const TraceFile file(row.text);
        Trace trace;
        std::string problem;
        EXPECT_FALSE(ReadTrace(file.path().c_str(), trace, problem));
        EXPECT_EQ(problem, file.path() + ":" + row.problem);
    }
}

TEST(TraceSource, WithoutATimeColumnEachReportTakesTheNextRow) {
    const Trace trace = Rows(false, {{0, {1, 0, 0}}, {0, {2, 0, 0}}, {0, {3, 0, 0}}});
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const auto source = MakeTraceSource(trace, loop);
        std::vector<double> taken;
        Acceleration g;
        for (int report = 0; report < 7 && source->Next(Ms(16 * report), g); ++report) taken.push_back(g.x);
        EXPECT_EQ(taken, loop ? std::vector<double>({1, 2, 3, 1, 2, 3, 1}) : std::vector<double>({1, 2, 3}));
    }
}

TEST(TraceSource, WithATimeColumnEachReportTakesTheRowInForceAndARoundEndsAfterTheLastRow) {
    const Trace trace = Rows(true, {{50, {1, 0, 0}}, {100, {2, 0, 0}}, {200, {3, 0, 0}}});
    const struct {
        int atMs;
        double x;  // 0: the stream has ended
    } once[] = {{0, 1}, {60, 1}, {100, 2}, {199, 2}, {250, 3}, {300, 0}},
      looping[] = {{0, 1}, {120, 2}, {200, 3}, {230, 1}, {330, 2}, {430, 3}, {440, 1}};
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const auto source = MakeTraceSource(trace, loop);
        for (const auto& step : loop ? std::vector(std::begin(looping), std::end(looping))
                                     : std::vector(std::begin(once), std::end(once))) {
            Acceleration g;
            const bool reported = source->Next(Ms(step.atMs), g);
            EXPECT_EQ(reported ? g.x : 0.0, step.x) << "at " << step.atMs << " ms";
        }
    }
}

TEST(GravitySource, ReportsGravityAtTheTimeSinceTheStart) {
    const auto source = MakeGravitySource(1);
    Acceleration g;
    ASSERT_TRUE(source->Next(Ms(0), g));
    EXPECT_NEAR(g.z, -1.0, 0.05);
    ASSERT_TRUE(source->Next(std::chrono::duration_cast<Ms>(std::chrono::duration<double>(kTurnSeconds / 3)), g));
    EXPECT_NEAR(g.x, -1.0, 0.05);
}

}  // namespace
}  // namespace vsn::sim
