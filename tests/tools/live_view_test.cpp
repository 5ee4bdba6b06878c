// The viewer's status block: its lines, exact and of fixed layout, and the escape sequences
// that redraw it in place, checked as sequences and as what a terminal shows after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "demo/view/live_view.h"

namespace vsn::demo {
namespace {

using Lines = std::vector<std::string>;

TEST(LiveView, WritesTheStatusAsThreeLinesOfFixedLayout) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        LiveStatus status;
        Lines lines;
    } rows[] = {
        {{-0.004, 0.010, -0.999, 1.0, 0, 10.0, 99.8, 100, 42},
         {"x -0.004 g  y +0.010 g  z -0.999 g  |g| 1.000",
          "rate   10.0/s  interval    99.8 ms  asked  100 ms  samples       42", "orientation 0 (landscape)"}},
        // No sample yet: no values, rather than zeros that look measured.
        {{},
         {"no sample yet", "rate    0.0/s  interval       - ms  asked    - ms  samples        0",
          "orientation 0 (landscape)"}},
        // One sample, no interval yet; a value that rounds to zero has no minus sign.
        {{1.5, -0.0001, -9.9994, 9.99, 3, 0.0, std::nullopt, std::nullopt, 1},
         {"x +1.500 g  y +0.000 g  z -9.999 g  |g| 9.990",
          "rate    0.0/s  interval       - ms  asked    - ms  samples        1", "orientation 3 (portrait flipped)"}},
        {{nan, 0.0, 1.0, nan, 7, 250.0, 4.0, 4, 123456789},
         {"x    nan g  y +0.000 g  z +1.000 g  |g|   nan",
          "rate  250.0/s  interval     4.0 ms  asked    4 ms  samples 123456789", "orientation 7 (unknown)"}},
        {{0.0, 0.0, 0.0, 0.0, 1, 9999.9, 99999.9, 5000, 99999999},
         {"x +0.000 g  y +0.000 g  z +0.000 g  |g| 0.000",
          "rate 9999.9/s  interval 99999.9 ms  asked 5000 ms  samples 99999999", "orientation 1 (portrait)"}},
    };
    for (const auto& row : rows) EXPECT_EQ(StatusLines(row.status), row.lines);
}

TEST(LiveView, NamesTheFourOrientations) {
    const struct {
        std::uint32_t orientation;
        const char* name;
    } rows[] = {{0, "landscape"}, {1, "portrait"}, {2, "landscape flipped"}, {3, "portrait flipped"}};
    for (const auto& row : rows) EXPECT_STREQ(OrientationName(row.orientation), row.name);
    EXPECT_EQ(OrientationName(4), nullptr);
}

TEST(LiveView, TakesTheStatusFromTheLog) {
    const LiveStatus empty = StatusAt(SampleLog(), 500.0);
    EXPECT_EQ(empty.samples, 0u);
    EXPECT_EQ(empty.magnitude, 0.0);
    EXPECT_EQ(empty.orientation, 0u);
    EXPECT_EQ(empty.samplesPerSecond, 0.0);
    EXPECT_FALSE(empty.lastIntervalMs);
    EXPECT_FALSE(empty.askedIntervalMs);

    SampleLog log;
    log.AddOrientationChange(0, 0);
    log.AddPeriodChange(0, 100);
    for (int index = 0; index < 20; ++index) log.AddSample({index * 100.0, 0.0, 0.0, -1.0});
    log.AddSample({1950.0, 0.6, 0.0, -0.8});
    log.AddPeriodChange(1960, 50);
    log.AddOrientationChange(1970, 2);
    const LiveStatus status = StatusAt(log, 2000.0);
    EXPECT_EQ(status.x, 0.6);
    EXPECT_EQ(status.z, -0.8);
    EXPECT_DOUBLE_EQ(status.magnitude, 1.0);
    EXPECT_EQ(status.orientation, 2u);
    EXPECT_EQ(status.samplesPerSecond, 10.0);  // 1100 to 1900, and 1950
    EXPECT_EQ(status.lastIntervalMs, 50.0);
    EXPECT_EQ(status.askedIntervalMs, 50u);
    EXPECT_EQ(status.samples, 21u);
}

TEST(LiveView, RedrawsAThreeLineBlockWithTheseSequences) {
    const Lines lines = {"a", "bb", "ccc"};
    const std::string block = "\x1b[2Ka\n\x1b[2Kbb\n\x1b[2Kccc\n";
    const struct {
        std::size_t previous;
        std::string expected;
    } rows[] = {
        {0, block},                             // the first: written where the cursor is
        {3, "\r\x1b[3A" + block},               // over the block before
        {2, "\r\x1b[2A" + block},               // one line longer
        {5, "\r\x1b[5A" + block + "\x1b[J"},    // two lines shorter: the rest erased
        {12, "\r\x1b[12A" + block + "\x1b[J"},  //
    };
    for (const auto& row : rows) EXPECT_EQ(Redraw(row.previous, lines), row.expected) << row.previous;
    EXPECT_EQ(Redraw(3, {}), "\r\x1b[3A\x1b[J");
    EXPECT_EQ(ClearBlock(3), "\r\x1b[3A\x1b[J");
    EXPECT_EQ(ClearBlock(12), "\r\x1b[12A\x1b[J");
    EXPECT_EQ(ClearBlock(0), "");
}

// The little a VT100 does with what the view writes: text, CR, LF (with a CR, as a terminal's
// output does by default), cursor up, erase the line, erase to the end of the screen.
class Terminal {
public:
    void Write(const std::string& text) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '\x1b') {
                ASSERT_EQ(text[at + 1], '[');
                std::size_t end = at + 2;
                std::size_t count = 0;
                bool digits = false;
                for (; std::isdigit(static_cast<unsigned char>(text[end])); ++end, digits = true)
                    count = count * 10 + static_cast<std::size_t>(text[end] - '0');
                const char command = text[end];
                if (command == 'A') {
                    row_ -= std::min(row_, digits ? std::max<std::size_t>(count, 1) : 1);
                } else if (command == 'K') {
                    ASSERT_EQ(count, 2u);
                    Row().clear();
                } else if (command == 'J') {
                    ASSERT_FALSE(digits);
                    Row().resize(column_);
                    screen_.resize(row_ + 1);
                } else {
                    FAIL() << "unexpected sequence " << command;
                }
                at = end;
            } else if (c == '\r') {
                column_ = 0;
            } else if (c == '\n') {
                ++row_;
                column_ = 0;
            } else {
                std::string& line = Row();
                if (line.size() < column_ + 1) line.resize(column_ + 1, ' ');
                line[column_++] = c;
            }
        }
    }
    // The screen's lines, the empty ones at the end left out, and where the cursor is.
    Lines Screen() const {
        Lines lines = screen_;
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
    std::size_t row() const { return row_; }
    std::size_t column() const { return column_; }

private:
    std::string& Row() {
        if (screen_.size() <= row_) screen_.resize(row_ + 1);
        return screen_[row_];
    }
    Lines screen_;
    std::size_t row_ = 0, column_ = 0;
};

TEST(LiveView, KeepsTheBlockAtTheFootWithLogLinesScrollingAboveIt) {
    Terminal terminal;
    terminal.Write("started\n");
    terminal.Write(Redraw(0, {"one 1", "two 1", "three 1"}));
    EXPECT_EQ(terminal.Screen(), (Lines{"started", "one 1", "two 1", "three 1"}));

    terminal.Write(Redraw(3, {"one 22", "two", "three 2"}));
    EXPECT_EQ(terminal.Screen(), (Lines{"started", "one 22", "two", "three 2"}));

    terminal.Write(ClearBlock(3));
    terminal.Write("log: a line\n");
    terminal.Write(Redraw(0, {"one 3", "two 3", "three 3"}));
    EXPECT_EQ(terminal.Screen(), (Lines{"started", "log: a line", "one 3", "two 3", "three 3"}));

    terminal.Write(Redraw(3, {"only"}));
    EXPECT_EQ(terminal.Screen(), (Lines{"started", "log: a line", "only"}));
    EXPECT_EQ(terminal.row(), 3u);
    EXPECT_EQ(terminal.column(), 0u);

    terminal.Write(Redraw(1, StatusLines({})));
    EXPECT_EQ(terminal.Screen().size(), 5u);
    EXPECT_EQ(terminal.row(), 5u);
}

}  // namespace
}  // namespace vsn::demo
