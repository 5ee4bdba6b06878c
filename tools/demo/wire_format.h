// A SensorMsg as it goes on the wire: the 36 defined bytes, little-endian, no header.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "vexa_sensor_native.h"

namespace vsn::demo {

inline constexpr std::size_t kWireRecordBytes = VSN_SENSOR_MSG_DEFINED_BYTES;
using WireRecord = std::array<std::uint8_t, kWireRecordBytes>;

// The record's fields written byte by byte in little-endian order, whatever the host's order.
WireRecord WireBytes(const SensorMsg& msg);
// The other way, as the host reads a receiver's record off the transport; bytes 36 to 39 are 0.
SensorMsg FromWireBytes(const WireRecord& bytes);

// A file of wire records, one after another. Threads: Write may come from any thread.
class RawRecordFile {
public:
    // Creates or truncates `path`, or takes standard output (made binary) for "-"; null with
    // `error` set when it cannot be opened.
    static std::unique_ptr<RawRecordFile> Open(const std::string& path, std::string& error);
    ~RawRecordFile();
    RawRecordFile(const RawRecordFile&) = delete;
    RawRecordFile& operator=(const RawRecordFile&) = delete;

    void Write(const SensorMsg& msg);
    // Flushes and closes; false with `error` set when a write or the close failed.
    bool Close(std::string& error);
    std::uint64_t records() const;

private:
    RawRecordFile(std::FILE* file, std::string path, bool owned) : file_(file), path_(std::move(path)), owned_(owned) {}

    mutable std::mutex mutex_;
    std::FILE* file_;  // guarded by mutex_; null once closed
    std::string path_;
    bool owned_;  // false for standard output, which is flushed but left open
    std::uint64_t records_ = 0;
    bool failed_ = false;
};

}  // namespace vsn::demo
