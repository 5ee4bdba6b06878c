// The run's samples as CSV, one row per sample as it comes: a header line
// "time_ms,x_g,y_g,z_g", then "time_ms,x,y,z" rows (ms with 3 decimals, g with 6, '.' as the
// decimal point whatever the locale). The file is a trace the simulator replays (--replay): a
// sample it could not take back, with a value that is not a finite number or a time before 0 or
// before the row above, is left out and counted.
//
// Threads: none of its own; the caller serialises every call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "demo/view/sample_log.h"
#include "demo/view/write_failure.h"

namespace vsn::demo {

class CsvWriter {
public:
    // Writes to `file` or `stream`, which stay the caller's (standard output for "-" included)
    // and must outlive the writer.
    explicit CsvWriter(std::FILE* file);
    explicit CsvWriter(std::ostream& stream);

    // One row, the header first when it is the first line. False when the sample is left out or
    // the write failed. Allocates nothing.
    bool Write(const Sample& sample);

    // The header when no row came, then a flush. False when any write or the flush failed.
    bool Finish();

    std::uint64_t rows() const { return rows_; }
    std::uint64_t skipped() const { return skipped_; }
    // The first write or flush that failed, with its reason; none while all went.
    const WriteFailure& failure() const { return failure_; }

private:
    bool Put(const char* text, std::size_t length);
    bool PutHeader();
    void Failed();

    std::FILE* file_ = nullptr;
    std::ostream* stream_ = nullptr;
    bool headerWritten_ = false;
    WriteFailure failure_;
    double lastTimeMs_ = 0.0;
    std::uint64_t rows_ = 0;
    std::uint64_t skipped_ = 0;
};

}  // namespace vsn::demo
