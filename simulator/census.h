// How many objects of each kind the simulated sensor service has made and how many are alive,
// so a host (the demo) and the tests can see that every reference a client took was given back.
//
// Threads: the counts are atomics; objects are made and destroyed on any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace vsn::sim {

enum class ObjectKind : std::size_t { Manager, Collection, Sensor, ValueSet, DataReport, ClassObject };
inline constexpr std::size_t kObjectKinds = 6;

// The plural name of a kind, as the demo's summary line prints it ("value sets").
const char* KindName(ObjectKind kind);

struct CensusCounts {
    std::array<long, kObjectKinds> made{};
    std::array<long, kObjectKinds> alive{};

    long Made(ObjectKind kind) const { return made[static_cast<std::size_t>(kind)]; }
    long Alive(ObjectKind kind) const { return alive[static_cast<std::size_t>(kind)]; }
    // "managers 1, collections 0, ..." over every kind, alive counts.
    std::string DescribeAlive() const;
};

class Census {
public:
    void Made(ObjectKind kind) noexcept {
        made_[Index(kind)].fetch_add(1, std::memory_order_relaxed);
        alive_[Index(kind)].fetch_add(1, std::memory_order_relaxed);
    }
    void Destroyed(ObjectKind kind) noexcept { alive_[Index(kind)].fetch_sub(1, std::memory_order_relaxed); }
    CensusCounts Counts() const noexcept;

private:
    static std::size_t Index(ObjectKind kind) noexcept { return static_cast<std::size_t>(kind); }

    std::array<std::atomic<long>, kObjectKinds> made_{};
    std::array<std::atomic<long>, kObjectKinds> alive_{};
};

}  // namespace vsn::sim
