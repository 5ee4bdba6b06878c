#include "demo/receiver.h"

namespace vsn::demo {

Receiver::Receiver(Viewer& viewer, RawRecordFile* raw, std::function<void(const SensorMsg&)> toHost)
    : viewer_(viewer), raw_(raw), toHost_(std::move(toHost)) {}

void Receiver::Cross(const char* direction, const SensorMsg& msg) {
    if (raw_ != nullptr) raw_->Write(msg);
    viewer_.Cross(direction, msg);
}

void Receiver::Receive(const SensorMsg& msg) {
    if (msg.type == AccelerometerEvent) samples_.fetch_add(1, std::memory_order_relaxed);
    Cross("<-", msg);
}

void Receiver::Send(const SensorMsg& msg) {
    if (msg.type == EnableSensor || msg.type == DisableSensor) {
        askedEnabled_.store(msg.type == EnableSensor, std::memory_order_relaxed);
    }
    Cross("->", msg);
    toHost_(msg);
}

}  // namespace vsn::demo
