#include "demo/receiver.h"

#include "demo/record_text.h"

namespace vsn::demo {

Receiver::Receiver(Console& console, RawRecordFile* raw, std::function<void(const SensorMsg&)> toHost)
    : console_(console), raw_(raw), toHost_(std::move(toHost)) {}

void Receiver::Cross(const char* direction, const SensorMsg& msg) {
    if (raw_ != nullptr) raw_->Write(msg);
    console_.Record(std::string("receiver ") + direction + " " + DescribeRecord(msg));
}

void Receiver::Receive(const SensorMsg& msg) {
    if (msg.type == AccelerometerEvent) samples_.fetch_add(1, std::memory_order_relaxed);
    Cross("<-", msg);
}

void Receiver::Send(const SensorMsg& msg) {
    Cross("->", msg);
    toHost_(msg);
}

}  // namespace vsn::demo
