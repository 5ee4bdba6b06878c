/*
 * Converts sensor messages to and from a fixed little-endian layout and writes them, one after
 * another, to an output file. Open makes the writer, Write adds records until Finish ends the
 * stream, and Commit is passed on to the file. One mutex guards the file, the counter, the failure
 * and the finished flag, so these calls may come from different threads.
 */
#include "demo/view/wire_format.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace vsn::demo {

namespace {

// Shifting instead of copying memory gives the same bytes on any host: 0x01020304 is stored as 04
// 03 02 01.
template <typename T>
void PutLittleEndian(std::uint8_t* at, T value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t index = 0; index < sizeof(T); ++index) {
        at[index] = static_cast<std::uint8_t>(bits & 0xFFu);
        bits >>= 8;
    }
}

template <typename T>
T GetLittleEndian(const std::uint8_t* at) {
    std::uint64_t bits = 0;
    // Starts at the highest byte and moves each one up as the next comes in. The test before the
    // decrement lets the unsigned index stop after 0.
    for (std::size_t index = sizeof(T); index-- > 0;) bits = bits << 8 | at[index];
    return static_cast<T>(bits);
}

}  // namespace

// The offsets must match those in FromWireBytes. Fields are placed one by one, so padding inside
// the struct never reaches the record.
WireRecord WireBytes(const SensorMsg& msg) {
    WireRecord bytes{};
    PutLittleEndian(&bytes[0], static_cast<std::uint32_t>(msg.handle));
    PutLittleEndian(&bytes[4], static_cast<std::uint32_t>(msg.type));
    PutLittleEndian(&bytes[8], static_cast<std::uint64_t>(msg.values[0]));
    PutLittleEndian(&bytes[16], static_cast<std::uint64_t>(msg.values[1]));
    PutLittleEndian(&bytes[24], static_cast<std::uint64_t>(msg.values[2]));
    PutLittleEndian(&bytes[32], static_cast<std::uint32_t>(msg.reserved));
    return bytes;
}

SensorMsg FromWireBytes(const WireRecord& bytes) {
    SensorMsg msg{};
    msg.handle = GetLittleEndian<std::int32_t>(&bytes[0]);
    msg.type = GetLittleEndian<std::int32_t>(&bytes[4]);
    for (std::size_t value = 0; value < 3; ++value)
        msg.values[value] = GetLittleEndian<std::int64_t>(&bytes[8 + 8 * value]);
    msg.reserved = GetLittleEndian<std::int32_t>(&bytes[32]);
    return msg;
}

std::unique_ptr<RawRecordFile> RawRecordFile::Open(const std::string& path, std::string& error) {
#ifdef _WIN32
    // Records are bytes: no line ends translated on their way out.
    if (path == "-" && _setmode(_fileno(stdout), _O_BINARY) == -1) {
        error = std::string("cannot make standard output binary: ") + std::strerror(errno);
        return nullptr;
    }
#endif
    std::unique_ptr<RawRecordFile> raw(new RawRecordFile());
    // On failure the half-made object is destroyed here, so a caller never holds a writer whose
    // file did not open.
    if (!raw->file_.Open(path, error)) return nullptr;
    return raw;
}

void RawRecordFile::Write(const SensorMsg& msg) {
    // Encoded before the lock is taken, which is then held only for the shared state.
    const auto bytes = WireBytes(msg);
    std::lock_guard lock(mutex_);
    // A message that arrives after Finish is dropped without an error and is not counted.
    if (finished_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        KeepFirst(failure_, LastWriteFailure());
    }
    ++records_;
}

WriteFailure RawRecordFile::Finish() {
    std::lock_guard lock(mutex_);
    // A repeated call only returns the failure kept so far and leaves the file alone.
    if (finished_) return failure_;
    finished_ = true;
    KeepFirst(failure_, file_.Finish());
    return failure_;
}

bool RawRecordFile::Commit(std::string& error) {
    std::lock_guard lock(mutex_);
    return file_.Commit(error);
}

WriteFailure RawRecordFile::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool RawRecordFile::inPlace() const {
    std::lock_guard lock(mutex_);
    return file_.inPlace();
}

std::uint64_t RawRecordFile::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

}  // namespace vsn::demo
