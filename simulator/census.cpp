/*
 * Turns the object counters into a snapshot and the snapshot into a line of text. Counts copies
 * the atomics into plain numbers, and DescribeAlive then works on that copy alone.
 */
#include "simulator/census.h"

namespace vsn::sim {

const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Manager: return "managers";
        case ObjectKind::Collection: return "collections";
        case ObjectKind::Sensor: return "sensors";
        case ObjectKind::ValueSet: return "value sets";
        case ObjectKind::DataReport: return "reports";
        case ObjectKind::ClassObject: return "class objects";
    }
    return "objects";
}

std::string CensusCounts::DescribeAlive() const {
    std::string text;
    for (std::size_t index = 0; index < kObjectKinds; ++index) {
        if (!text.empty()) text += ", ";
        text += KindName(static_cast<ObjectKind>(index));
        text += ' ';
        text += std::to_string(alive[index]);
    }
    return text;
}

CensusCounts Census::Counts() const noexcept {
    CensusCounts counts;
    for (std::size_t index = 0; index < kObjectKinds; ++index) {
        // Each counter is read on its own, so a snapshot taken while objects come and go can mix
        // moments: made read as 3, then an object made, then alive read as 4.
        counts.made[index] = made_[index].load(std::memory_order_relaxed);
        counts.alive[index] = alive_[index].load(std::memory_order_relaxed);
    }
    return counts;
}

}  // namespace vsn::sim
