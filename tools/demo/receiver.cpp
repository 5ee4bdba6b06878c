/*
 * Passes sensor records between a host callback and a viewer. A record crossing in either
 * direction is decoded from its wire bytes, written to the raw file when there is one, and shown.
 */
#include "demo/receiver.h"

#include "demo/record_text.h"

namespace vsn::demo {

Receiver::Receiver(Viewer& viewer, RawRecordFile* raw, std::function<void(const SensorMsg&)> toHost)
    : viewer_(viewer), raw_(raw), toHost_(std::move(toHost)) {}

void Receiver::Cross(const char* direction, const SensorMsg& msg, const VsnRecvEvent& record) {
    if (raw_ != nullptr) raw_->Write(msg);
    viewer_.Cross(direction, record);
}

void Receiver::Receive(const SensorMsg& msg) {
    const VsnRecvEvent record = DecodeRecord(WireBytes(msg));
    if (record.type == VSN_RECV_ACCELEROMETER_EVENT) samples_.fetch_add(1, std::memory_order_relaxed);
    Cross("<-", msg, record);
}

void Receiver::Send(const WireRecord& request) {
    const VsnRecvEvent record = DecodeRecord(request);
    // Other requests, such as a new period, leave the flag as it was.
    if (record.type == VSN_RECV_ENABLE_SENSOR || record.type == VSN_RECV_DISABLE_SENSOR) {
        askedEnabled_.store(record.type == VSN_RECV_ENABLE_SENSOR, std::memory_order_relaxed);
    }
    // The host reads the request off the transport into a record of its own.
    const SensorMsg msg = FromWireBytes(request);
    // Recorded before the host gets it, so the request precedes any reply made inside `toHost_`.
    Cross("->", msg, record);
    toHost_(msg);
}

}  // namespace vsn::demo
