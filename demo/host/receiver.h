// The receiver the demo plays: the far end of the host's transport. It decodes every record that
// crosses with the receiver library, as any receiver does, and hands it to the viewer (viewer.h),
// "<-" for those the library sends it and "->" for its own requests; writes them to the raw
// record file when there is one; and hands its requests to the host's side of the transport.
//
// Threads: Receive comes on whichever thread the library sends from (the sensor's, for
// samples); Send on the host's thread. Both may run at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "demo/host/viewer.h"
#include "demo/view/wire_format.h"
#include "vexa_sensor_native.h"

namespace vsn::demo {

class Receiver {
public:
    // `toHost` carries a request to the host, which hands it to SensorMsgHandleMessage.
    Receiver(Viewer& viewer, RawRecordFile* raw, std::function<void(const WireRecord&)> toHost);

    // A record the library sends, as the transport carries it; or as it came off one.
    void Receive(const SensorMsg& msg);
    void Receive(const WireRecord& record);
    // A request the receiver built (record_text.h).
    void Send(const WireRecord& record);

    // AccelerometerEvent records received so far.
    std::uint64_t samplesReceived() const { return samples_.load(std::memory_order_relaxed); }
    // Whether the receiver's last EnableSensor or DisableSensor request was an enable.
    bool askedEnabled() const { return askedEnabled_.load(std::memory_order_relaxed); }

private:
    void Cross(const char* direction, const WireRecord& bytes, const VsnRecvEvent& record);

    Viewer& viewer_;
    RawRecordFile* raw_;
    std::function<void(const WireRecord&)> toHost_;
    std::atomic<std::uint64_t> samples_{0};
    std::atomic<bool> askedEnabled_{false};
};

}  // namespace vsn::demo
