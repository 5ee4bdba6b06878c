/*
 * Decodes each record crossing in either direction, updates the sample count or the enable flag
 * from its type, then passes it through one shared step to the raw file, if any, and the viewer.
 */
#include "demo/host/receiver.h"

#include "demo/view/record_text.h"

namespace vsn::demo {

Receiver::Receiver(Viewer& viewer, RawRecordFile* raw, std::function<void(const WireRecord&)> toHost)
    : viewer_(viewer), raw_(raw), toHost_(std::move(toHost)) {}

void Receiver::Cross(const char* direction, const WireRecord& bytes, const VsnRecvEvent& record) {
    if (raw_ != nullptr) raw_->Write(FromWireBytes(bytes));
    viewer_.Cross(direction, record);
}

void Receiver::Receive(const SensorMsg& msg) { Receive(WireBytes(msg)); }

void Receiver::Receive(const WireRecord& bytes) {
    const VsnRecvEvent record = DecodeRecord(bytes);
    if (record.type == VSN_RECV_ACCELEROMETER_EVENT) samples_.fetch_add(1, std::memory_order_relaxed);
    Cross("<-", bytes, record);
}

void Receiver::Send(const WireRecord& request) {
    const VsnRecvEvent record = DecodeRecord(request);
    // Other requests leave the flag as it was.
    if (record.type == VSN_RECV_ENABLE_SENSOR || record.type == VSN_RECV_DISABLE_SENSOR) {
        askedEnabled_.store(record.type == VSN_RECV_ENABLE_SENSOR, std::memory_order_relaxed);
    }
    // Comes before the hand-over, so the request is shown ahead of any record the host sends in
    // answer.
    Cross("->", request, record);
    toHost_(request);
}

}  // namespace vsn::demo
