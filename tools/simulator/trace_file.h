// A trace file: the readings a stream replays, in CSV. An optional header line (fields that are
// all names, not numbers), then one row per line, "x,y,z" or "time_ms,x,y,z", in g and ms;
// spaces and tabs around a field, blank lines, a UTF-8 byte order mark and CRLF line ends are
// allowed. Every row has the same number of fields, each a finite number; times start at 0 or
// later and never go back.
#pragma once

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

// Reads and checks the file at `path` (UTF-8). False with `problem` set to one line,
// "PATH:LINE: what is wrong", when it cannot be opened or read (line 1) or is not a trace (the
// line at fault, or the line after the last for a file without rows).
bool ReadTrace(const char* path, Trace& trace, std::string& problem);

}  // namespace vsn::sim
