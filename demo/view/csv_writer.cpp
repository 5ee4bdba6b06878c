/*
 * Turns samples into CSV rows on a C file or an output stream, whichever the constructor was
 * given. Write skips unusable samples and puts the header before the first row; Finish flushes, so
 * errors held back by buffering show only there. A failure sticks: once failure_ is set, Put,
 * Write and Finish return false.
 */
#include "demo/view/csv_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "demo/view/number_text.h"

namespace vsn::demo {

namespace {

constexpr char kHeader[] = "time_ms,x_g,y_g,z_g\n";

// Room for a row of four numbers that a trace takes: finite, times and g far from DBL_MAX.
constexpr std::size_t kRowChars = 4 * kFixedNumberChars + 4;

}  // namespace

CsvWriter::CsvWriter(std::FILE* file) : file_(file) {}

CsvWriter::CsvWriter(std::ostream& stream) : stream_(&stream) {}

void CsvWriter::Failed() { KeepFirst(failure_, LastWriteFailure()); }

bool CsvWriter::Put(const char* text, std::size_t length) {
    if (file_ != nullptr) {
        if (std::fwrite(text, 1, length, file_) != length) Failed();
    } else if (stream_ != nullptr) {
        if (!stream_->write(text, static_cast<std::streamsize>(length))) Failed();
    } else {
        KeepFirst(failure_, {EBADF, false});
    }
    return !failure_;
}

bool CsvWriter::PutHeader() {
    if (headerWritten_) return true;
    // Set before the write, so a header that failed is not tried again.
    headerWritten_ = true;
    return Put(kHeader, sizeof kHeader - 1);
}

bool CsvWriter::Write(const Sample& sample) {
    const bool finite =
        std::isfinite(sample.timeMs) && std::isfinite(sample.x) && std::isfinite(sample.y) && std::isfinite(sample.z);
    // Equal times pass: after 12.0, another 12.0 is written but 11.9 is skipped. A skip returns
    // false too, yet leaves failure_ alone.
    if (!finite || sample.timeMs < 0.0 || (rows_ != 0 && sample.timeMs < lastTimeMs_)) {
        ++skipped_;
        return false;
    }
    if (!PutHeader()) return false;
    char row[kRowChars];
    char* const last = row + sizeof row;
    char* out = WriteFixed(row, last, sample.timeMs, 3);
    for (const double g : {sample.x, sample.y, sample.z}) {
        *out++ = ',';
        out = WriteFixed(out, last, g, 6);
    }
    *out++ = '\n';
    if (!Put(row, static_cast<std::size_t>(out - row))) return false;
    lastTimeMs_ = sample.timeMs;
    ++rows_;
    return true;
}

bool CsvWriter::Finish() {
    // With no rows written, the output still gets its header; a failure here reaches the caller
    // through failure_.
    PutHeader();
    if (file_ != nullptr) {
        if (std::fflush(file_) != 0 || std::ferror(file_) != 0) Failed();
    } else if (stream_ != nullptr) {
        if (!stream_->flush()) Failed();
    }
    return !failure_;
}

}  // namespace vsn::demo
