// A SensorMsg as it goes on the wire: the 36 defined bytes, little-endian, no header.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "demo/view/output_file.h"
#include "demo/view/write_failure.h"
#include "vexa_sensor_native.h"

namespace vsn::demo {

inline constexpr std::size_t kWireRecordBytes = VSN_SENSOR_MSG_DEFINED_BYTES;
using WireRecord = std::array<std::uint8_t, kWireRecordBytes>;

// The record's fields written byte by byte in little-endian order, whatever the host's order.
WireRecord WireBytes(const SensorMsg& msg);
// The other way, as the host reads a receiver's record off the transport; bytes 36 to 39 are 0.
SensorMsg FromWireBytes(const WireRecord& bytes);

// A file of wire records, one after another: an OutputFile, so under its name only once it is
// complete. Threads: Write may come from any thread.
class RawRecordFile {
public:
    // Creates the file (output_file.h), or takes standard output (made binary) for "-"; null
    // with `error` set when it cannot be opened.
    static std::unique_ptr<RawRecordFile> Open(const std::string& path, std::string& error);
    RawRecordFile(const RawRecordFile&) = delete;
    RawRecordFile& operator=(const RawRecordFile&) = delete;

    void Write(const SensorMsg& msg);
    // Flushes and closes it: the first failure of a write, the flush or the close; none when
    // every one went. Later writes are dropped.
    WriteFailure Finish();
    // Puts the finished file in place (OutputFile::Commit).
    bool Commit(std::string& error);

    // The first write that failed so far; none while all went.
    WriteFailure failure() const;
    std::uint64_t records() const;
    // As the lines give it: the path, or "standard output".
    const std::string& name() const { return file_.name(); }
    bool inPlace() const;

private:
    RawRecordFile() = default;

    mutable std::mutex mutex_;
    OutputFile file_;  // guarded by mutex_, but for its name
    bool finished_ = false;
    std::uint64_t records_ = 0;
    WriteFailure failure_;
};

}  // namespace vsn::demo
