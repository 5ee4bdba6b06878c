// The viewer's CSV of the samples: its exact text, whatever the locale, and a file the
// simulator replays as a trace.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "demo/view/csv_writer.h"
#include "simulator/trace_file.h"

namespace vsn::demo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives every call a writer of its own, so each text starts with a header and no time carries over
// from an earlier call.
std::string CsvOf(std::initializer_list<Sample> samples) {
    std::ostringstream text;
    CsvWriter writer(text);
    for (const Sample& sample : samples) writer.Write(sample);
    EXPECT_TRUE(writer.Finish());
    return text.str();
}

TEST(CsvWriter, WritesTheHeaderThenARowPerSampleWith3And6Decimals) {
    const struct {
        Sample sample;
        const char* row;
    } rows[] = {
        {{0.0, 0.0, 0.0, -1.0}, "0.000,0.000000,0.000000,-1.000000"},
        {{12.3456, -0.004521, 0.0100024, -0.9998124}, "12.346,-0.004521,0.010002,-0.999812"},
        {{100.0004, 1.5, -2.25, 16.0}, "100.000,1.500000,-2.250000,16.000000"},
        // Too small for six decimals: written as 0, without a minus sign.
        {{3600000.0, -0.0000004, -0.0, 0.0000004}, "3600000.000,0.000000,0.000000,0.000000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CsvOf({row.sample}), std::string("time_ms,x_g,y_g,z_g\n") + row.row + "\n") << row.row;
    }
    EXPECT_EQ(CsvOf({{0, 1, 2, 3}, {10, 4, 5, 6}}),
              "time_ms,x_g,y_g,z_g\n"
              "0.000,1.000000,2.000000,3.000000\n"
              "10.000,4.000000,5.000000,6.000000\n");
}

// The header must not depend on a first sample arriving.
TEST(CsvWriter, WritesTheHeaderAloneForARunWithoutSamples) { EXPECT_EQ(CsvOf({}), "time_ms,x_g,y_g,z_g\n"); }

TEST(CsvWriter, LeavesOutAndCountsTheSamplesATraceCannotHold) {
    std::ostringstream text;
    CsvWriter writer(text);
    // One writer takes all the rows, so their order matters. Times are compared with the last row
    // written, not the last one offered: after 10 is written, 11 and 12 are left out for their
    // values, 9 is refused as earlier than 10, and a second 10 is accepted.
    const struct {
        Sample sample;
        bool written;
    } rows[] = {
        {{-0.5, 0, 0, 0}, false},        // before the run's start
        {{10, 0, 0, 0}, true},           //
        {{11, kNaN, 0, 0}, false},       // a value the record says is not a number
        {{12, 0, kInfinity, 0}, false},  //
        {{kNaN, 0, 0, 0}, false},        //
        {{9, 0, 0, 0}, false},           // going back in time
        {{10, 1, 1, 1}, true},           // the same time again is allowed
        {{20, 2, 2, 2}, true},           //
    };
    for (const auto& row : rows) EXPECT_EQ(writer.Write(row.sample), row.written) << row.sample.timeMs;
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(writer.rows(), 3u);
    // Each refused sample counts once: 3 written and 5 skipped make up the 8 offered.
    EXPECT_EQ(writer.skipped(), 5u);
    EXPECT_EQ(text.str(),
              "time_ms,x_g,y_g,z_g\n"
              "10.000,0.000000,0.000000,0.000000\n"
              "10.000,1.000000,1.000000,1.000000\n"
              "20.000,2.000000,2.000000,2.000000\n");
}

// A decimal comma, as a German or French locale has it, without needing one installed.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: groups of three, so 1234.5 would print as
    // "1.234,5".
    std::string do_grouping() const override { return "\3"; }
};

TEST(CsvWriter, KeepsThePointAndNoGroupingWhateverTheLocale) {
    // Made before any locale is changed, and checked against the literal text, so the comparison
    // at the end has a known reference.
    const std::string expected = CsvOf({{1234.5, -1234.5, 0.25, 1.0}});
    ASSERT_EQ(expected, "time_ms,x_g,y_g,z_g\n1234.500,-1234.500000,0.250000,1.000000\n");

    // The locale owns the facet and deletes it with its last copy.
    const std::locale comma(std::locale::classic(), new CommaDecimals);
    // This locale has no name, so making it global need not change the C library's, which is set
    // separately below.
    const std::locale previous = std::locale::global(comma);
    // The C library's locale too, where one with a decimal comma is installed (not in every
    // Linux image; Windows names them its own way).
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Stops at the first name that is installed. With none, the test still runs against the C++
    // locale alone.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"})
        if (std::setlocale(LC_ALL, name) != nullptr) break;

    std::ostringstream text;
    text.imbue(comma);
    {
        CsvWriter writer(text);
        writer.Write({1234.5, -1234.5, 0.25, 1.0});
        writer.Finish();
    }
    // Both locales belong to the whole process, so they go back before the result is checked. The
    // C name was copied into a string because a later setlocale may overwrite the text it
    // returned.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(text.str(), expected);
}

TEST(CsvWriter, ReportsAFailedWrite) {
    std::ostringstream text;
    // The stream is bad before the writer exists, so nothing can be written, and both Write and
    // Finish must say so.
    text.setstate(std::ios::badbit);
    CsvWriter writer(text);
    EXPECT_FALSE(writer.Write({0, 0, 0, 0}));
    EXPECT_FALSE(writer.Finish());
}

TEST(CsvWriter, WritesAFileTheSimulatorReplaysAsATrace) {
    const char* const path = "csv-writer-trace.csv";
    const auto close = [](std::FILE* file) { std::fclose(file); };
    // Binary mode keeps line ends as written on Windows. If fopen fails, the pointer is null and
    // the deleter is not called.
    std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(path, "wb"), close);
    ASSERT_NE(file, nullptr);
    // No time has more than three decimals and no value more than six, so nothing is lost in the
    // text and the values can be compared after reading. The repeated 100.25 checks that the
    // reader takes equal times.
    const Sample samples[] = {
        {0.0, 0.0, 0.0, -1.0},
        {100.25, -0.004521, 0.010002, -0.999812},
        {100.25, 0.5, -0.5, 0.0},
        {250.125, 1.25, 2.5, -3.75},
    };
    {
        CsvWriter writer(file.get());
        for (const Sample& sample : samples) EXPECT_TRUE(writer.Write(sample));
        EXPECT_TRUE(writer.Finish());
    }
    // Closing flushes what is still buffered, so it must come before ReadTrace opens the same
    // path.
    file.reset();

    sim::Trace trace;
    std::string problem;
    ASSERT_TRUE(sim::ReadTrace(path, trace, problem)) << problem;
    std::remove(path);
    EXPECT_TRUE(trace.timed);
    ASSERT_EQ(trace.rows.size(), std::size(samples));
    for (std::size_t index = 0; index < trace.rows.size(); ++index) {
        EXPECT_DOUBLE_EQ(trace.rows[index].timeMs, samples[index].timeMs) << index;
        EXPECT_DOUBLE_EQ(trace.rows[index].g.x, samples[index].x) << index;
        EXPECT_DOUBLE_EQ(trace.rows[index].g.y, samples[index].y) << index;
        EXPECT_DOUBLE_EQ(trace.rows[index].g.z, samples[index].z) << index;
    }
}

}  // namespace
}  // namespace vsn::demo
