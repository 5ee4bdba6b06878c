// The viewer's status block at the foot of the terminal: the last sample, the orientation in
// force, the rate and the intervals, as lines of fixed layout (no escape codes in them), and the
// ANSI (VT100) sequences that redraw the block in place or clear it so that a log line can be
// written where it stood.
//
// Threads: none of its own; the functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/view/sample_log.h"

namespace vsn::demo {

struct LiveStatus {
    double x = 0.0, y = 0.0, z = 0.0;              // g, of the last sample
    double magnitude = 0.0;                        // |g| of the last sample
    std::uint32_t orientation = 0;                 // the orientation in force, 0 to 3
    double samplesPerSecond = 0.0;                 // over the last second
    std::optional<double> lastIntervalMs;          // between the last two samples
    std::optional<std::uint32_t> askedIntervalMs;  // the period the receiver asked for last
    std::uint64_t samples = 0;
};

// "landscape", "portrait", "landscape flipped", "portrait flipped" for 0 to 3; null for the rest.
const char* OrientationName(std::uint32_t orientation);

// The status at `nowMs` (ms since the run began) from the log: the last sample's values, the last
// orientation set (0 before any), the rate over the second up to `nowMs`.
LiveStatus StatusAt(const SampleLog& log, double nowMs);

// Three lines; the columns keep their place from one call to the next (values of g below 10,
// rates below 10000 per second, intervals below 100000 ms):
//   "x -0.004 g  y +0.010 g  z -0.999 g  |g| 1.000" ("no sample yet" before the first)
//   "rate   10.0/s  interval    99.8 ms  asked  100 ms  samples       42"
//   "orientation 0 (landscape)"
std::vector<std::string> StatusLines(const LiveStatus& status);

// Redraws a block of `previousLineCount` lines that ends just above the cursor (0: none yet)
// with `lines`: to the start of the block's first line, each line cleared and written, the rest
// of a longer old block erased; the cursor ends at the start of the line below the new block.
std::string Redraw(std::size_t previousLineCount, const std::vector<std::string>& lines);

// Erases a block of `lineCount` lines that ends just above the cursor, leaving the cursor at the
// start of its first line, where the next line written goes; empty for 0.
std::string ClearBlock(std::size_t lineCount);

}  // namespace vsn::demo
