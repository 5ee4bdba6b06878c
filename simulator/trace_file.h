// A trace file: the readings a stream replays, in CSV. An optional header line (fields that are
// all names, not numbers), then one row per line, "x,y,z" or "time_ms,x,y,z", in g and ms;
// spaces and tabs around a field, blank lines, a UTF-8 byte order mark and CRLF line ends are
// allowed. Every row has the same number of fields, each a finite number; times start at 0 or
// later and never go back.
//
// Only a regular file is read (never a device, a pipe or a folder, which could block or never
// end), and within limits: its size, its rows and the length of a line. It is read a piece at a
// time, so only the rows are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/gravity_signal.h"

namespace vsn::sim {

struct TraceRow {
    double timeMs = 0.0;  // 0 without a time column
    Acceleration g;
};

struct Trace {
    bool timed = false;  // rows of time_ms,x,y,z
    std::vector<TraceRow> rows;
};

// What a trace may hold: 1 GiB, 10 million rows (about 44 hours at 16 ms), 4096 characters a line.
struct TraceLimits {
    std::uint64_t bytes = std::uint64_t{1} << 30;
    std::size_t rows = 10'000'000;
    std::size_t lineChars = 4096;
};

// Reads and checks the file at `path` (UTF-8). False with `problem` set to one line,
// "PATH:LINE: what is wrong", when it cannot be opened or read, is not a regular file or is
// larger than `limits.bytes` (line 1), is not a trace, has a line or a row past the limits, or
// memory runs out (the line at fault, or the line after the last for a file without rows), and
// `trace` then empty. A
// field or a path quoted in it has its control characters escaped (escaped_text.h). Throws
// std::bad_alloc only when there is not even the memory for that line.
bool ReadTrace(const char* path, Trace& trace, std::string& problem, const TraceLimits& limits = {});

}  // namespace vsn::sim
