// The sensors of the simulated service, by number (1 and up, in the order added), shared by
// the service and every sensor manager it makes. Forgetting them (the service's uninstall)
// lets go of the service's references; a client still holding a sensor keeps it alive, and a
// manager still alive then finds none.
//
// Threads: any thread; one lock guards the list, and references are released outside it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "simulator/simulated_sensor.h"

namespace vsn::sim {

class SensorDirectory {
public:
    // The number the next sensor added gets.
    std::int32_t NextNumber() const;
    // Adds `sensor`, whose number must be NextNumber(). May throw std::bad_alloc.
    void Add(ComPtr<SimulatedSensor> sensor);
    ComPtr<SimulatedSensor> Find(std::int32_t number) const;
    // The sensor that is `sensor`, or null when it is none of this directory's.
    ComPtr<SimulatedSensor> FindObject(const ISensor* sensor) const;
    ComPtr<SimulatedSensor> FindId(REFSENSOR_ID id) const;
    // The sensors that have not left, in the order added. May throw std::bad_alloc.
    std::vector<ComPtr<SimulatedSensor>> Offered() const;
    // Every sensor, handed over; the next one added is number 1 again.
    std::vector<ComPtr<SimulatedSensor>> TakeAll();

private:
    mutable std::mutex mutex_;
    std::vector<ComPtr<SimulatedSensor>> sensors_;  // number n at index n - 1
};

}  // namespace vsn::sim
