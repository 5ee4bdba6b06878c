// Trace files and what a stream replays from them: the rows read, and the row each report
// takes, with and without a time column, looping or not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "simulator/report_source.h"
#include "simulator/trace_file.h"
#include "support/temporary_file.h"
#include "vsn/platform.h"

namespace vsn::sim {
namespace {

using Ms = std::chrono::milliseconds;
using namespace std::string_view_literals;

using TraceFile = vsn::testing::TemporaryFile;

// Builds a trace in memory, so the source tests below need no file. A row is written {time, {x, y,
// z}}, and the untimed test puts 0 in the time.
Trace Rows(bool timed, std::initializer_list<TraceRow> rows) { return Trace{timed, rows}; }

// Each case pairs a text with its first row and row count, which must leave out the header and
// blank lines. The third ends its lines in CRLF. The fourth starts with a byte order mark, pads
// fields with spaces and tabs, writes 1 as +1e0 and has no newline after its last row.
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
        // The time is compared only for a timed trace. Exact equality works because 0.5, -0.25 and
        // the whole numbers have exact binary forms.
        const std::vector<double> read = row.timed ? std::vector<double>{first.timeMs, first.g.x, first.g.y, first.g.z}
                                                   : std::vector<double>{first.g.x, first.g.y, first.g.z};
        EXPECT_EQ(read, row.firstRow);
    }
}

TEST(TraceFile, RefusesWhatIsNotATraceNamingTheLine) {
    const struct {
        std::string_view text;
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
        // Control characters are quoted as escapes: the line is whole, and moves no terminal.
        {"1,2,3\n1,2,3\0"sv, "2: field 3, '3\\0', is not a number"},
        {"1,2,\x1B[31m\n", "1: field 3, '\\x1B[31m', is not a number"},
        {"1\0,2,3\n"sv, "1: field 1, '1\\0', is not a number"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        // The texts are string views, with the sv suffix where a NUL is embedded, so that this
        // copy keeps the NUL and what follows it. A plain C string would end there, and "1,2,3\0"
        // would become a valid row.
        const TraceFile file(std::string(row.text));
        Trace trace;
        std::string problem;
        EXPECT_FALSE(ReadTrace(file.path().c_str(), trace, problem));
        EXPECT_EQ(problem, file.path() + ":" + row.problem);
    }
}

// The text comes to about 67 KB. The blank line of 3000 characters stays under the default line
// limit of 4096, so it must be skipped and not refused.
TEST(TraceFile, ReadsPieceByPieceWithLinesAcrossThePieces) {
    // Far more than one piece of the reader: rows, and a line of blanks, across their bounds.
    std::string text = "x,y,z\n";
    for (int row = 0; row < 5000; ++row) {
        text += std::to_string(row) + ",0.5,-1\r\n";
        if (row == 2500) text += std::string(3000, ' ') + "\n";
    }
    const TraceFile file(text);
    Trace trace;
    std::string problem;
    ASSERT_TRUE(ReadTrace(file.path().c_str(), trace, problem)) << problem;
    ASSERT_EQ(trace.rows.size(), 5000u);
    // Each x is its own row number, so a row lost, doubled or cut between two pieces shows up at
    // the first index where it happens.
    for (std::size_t row = 0; row < trace.rows.size(); ++row) {
        ASSERT_EQ(trace.rows[row].g.x, static_cast<double>(row)) << row;
        ASSERT_EQ(trace.rows[row].g.z, -1.0) << row;
    }
}

TEST(TraceFile, RefusesAFileOrALinePastTheLimitsNamingTheLine) {
    // In order: 64 bytes, 2 rows, 16 characters a line, as the messages below name them. Each
    // limit is itself allowed: 2 rows and a line of 16 characters are read, and 64 newlines get as
    // far as "no rows".
    const TraceLimits small{64, 2, 16};
    const struct {
        std::string text;
        TraceLimits limits;
        const char* problem;  // after "PATH:"; null: read
    } cases[] = {
        {"1,2,3\n4,5,6\n", small, nullptr},
        {"1,2,3\n4,5,6\n7,8,9\n", small, "3: more rows than a trace may have (2)"},
        {"x,y,z\n1,2,           3\n", small, nullptr},  // 16 characters
        {"x,y,z\n1,2,            3\n", small, "2: longer than a line may be (16 characters)"},
        {"1,2,3\n4,5,6" + std::string(20, ' '), small, "2: longer than a line may be (16 characters)"},
        {std::string(65, '\n'), small, "1: larger than a trace may be (64 bytes)"},
        {std::string(64, '\n'), small, "65: no rows"},
        {"1,2,3\n" + std::string(5000, ' ') + "4,5,6\n", TraceLimits{},
         "2: longer than a line may be (4096 characters)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text.substr(0, 40));
        const TraceFile file(row.text);
        Trace trace;
        std::string problem;
        EXPECT_EQ(ReadTrace(file.path().c_str(), trace, problem, row.limits), row.problem == nullptr);
        if (row.problem != nullptr) {
            EXPECT_EQ(problem, file.path() + ":" + row.problem);
            // A refusal must not leave the rows read before it: in the second case two good rows
            // precede the one that is too many.
            EXPECT_TRUE(trace.rows.empty());
        }
    }
}

// What has no end to read to, or blocks: refused at once, before a byte of it is read.
TEST(TraceFile, ReadsOnlyARegularFile) {
    std::vector<std::string> paths;
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vsn-trace-folder-" + std::to_string(vsn::testing::ProcessNumber()));
    std::filesystem::create_directories(folder);
    paths.push_back(folder.string());
#ifdef _WIN32
    paths.push_back("NUL");
#else
    paths.push_back("/dev/zero");
    const std::string fifo = folder.string() + "/fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: an open that waited would hang here
    paths.push_back(fifo);
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Trace trace;
        std::string problem;
        EXPECT_FALSE(ReadTrace(path.c_str(), trace, problem));
        // Finding the prefix at position 0 is a starts-with test. Windows is held only to this
        // common beginning, the other platforms to the whole message below.
        EXPECT_EQ(problem.rfind(path + ":1: cannot ", 0), 0u) << problem;
#ifndef _WIN32
        EXPECT_EQ(problem, path + ":1: cannot read the file: not a regular file");
#endif
    }
    std::filesystem::remove_all(folder);
}

// The row depends on how many reports came before, not on the time passed in. Without looping the
// fourth call returns false and ends the inner loop after 1, 2, 3; a looping source does not end,
// so the bound of 7 stops it.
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

// A row is in force from its time until the next row's, and the first one also before its own
// time: 0 and 60 give 1, 100 and 199 give 2. The last row is reported once, at 250, and the report
// after it finds the stream ended. When looping, that report opens a new round with row 1 instead,
// as at 230. Times then count afresh: taken from 230, 330 is 100 ms in and gives 2, and 430 is 200
// ms in and gives 3.
TEST(TraceSource, WithATimeColumnEachReportTakesTheRowInForceAndARoundEndsAfterTheLastRow) {
    const Trace trace = Rows(true, {{50, {1, 0, 0}}, {100, {2, 0, 0}}, {200, {3, 0, 0}}});
    const struct {
        int atMs;
        double x;  // 0: the stream has ended
    } once[] = {{0, 1}, {60, 1}, {100, 2}, {199, 2}, {250, 3}, {300, 0}},
      looping[] = {{0, 1}, {120, 2}, {200, 3}, {230, 1}, {330, 2}, {430, 3}, {440, 1}};
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        // The source remembers its round between calls, so each pass needs a new one and the steps
        // must stay in rising time.
        const auto source = MakeTraceSource(trace, loop);
        // The two arrays differ in length and so in type; copying them into vectors gives both
        // branches of the conditional one type.
        for (const auto& step : loop ? std::vector(std::begin(looping), std::end(looping))
                                     : std::vector(std::begin(once), std::end(once))) {
            Acceleration g;
            const bool reported = source->Next(Ms(step.atMs), g);
            // An ended stream is mapped to 0, which no row of this trace has as its x.
            EXPECT_EQ(reported ? g.x : 0.0, step.x) << "at " << step.atMs << " ms";
        }
    }
}

TEST(GravitySource, ReportsGravityAtTheTimeSinceTheStart) {
    const auto source = MakeGravitySource(1);
    Acceleration g;
    ASSERT_TRUE(source->Next(Ms(0), g));
    EXPECT_NEAR(g.z, -1.0, 0.05);
    // A third of a turn is cut to whole milliseconds here, and the tolerance below absorbs the
    // loss. By then gravity has moved from the z axis to the x axis.
    ASSERT_TRUE(source->Next(std::chrono::duration_cast<Ms>(std::chrono::duration<double>(kTurnSeconds / 3)), g));
    EXPECT_NEAR(g.x, -1.0, 0.05);
}

}  // namespace
}  // namespace vsn::sim
