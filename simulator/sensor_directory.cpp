/*
 * Keeps the service's sensors in a list where position gives the number, and looks them up by
 * number, object or id under one lock. Lookups return references of their own, so a result stays
 * valid after TakeAll has emptied the list.
 */
#include "simulator/sensor_directory.h"

namespace vsn::sim {

std::int32_t SensorDirectory::NextNumber() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(sensors_.size()) + 1;
}

void SensorDirectory::Add(ComPtr<SimulatedSensor> sensor) {
    std::lock_guard lock(mutex_);
    sensors_.push_back(std::move(sensor));
}

ComPtr<SimulatedSensor> SensorDirectory::Find(std::int32_t number) const {
    std::lock_guard lock(mutex_);
    // Checked before the conversion to an unsigned index: number 1 is index 0, while 0 and
    // negative numbers find nothing.
    if (number < 1 || static_cast<std::size_t>(number) > sensors_.size()) return nullptr;
    return sensors_[static_cast<std::size_t>(number) - 1];
}

ComPtr<SimulatedSensor> SensorDirectory::FindObject(const ISensor* sensor) const {
    std::lock_guard lock(mutex_);
    for (const ComPtr<SimulatedSensor>& known : sensors_)
        if (static_cast<const ISensor*>(known.get()) == sensor) return known;
    return nullptr;
}

ComPtr<SimulatedSensor> SensorDirectory::FindId(REFSENSOR_ID id) const {
    std::lock_guard lock(mutex_);
    for (const ComPtr<SimulatedSensor>& known : sensors_)
        if (known->id() == id) return known;
    return nullptr;
}

std::vector<ComPtr<SimulatedSensor>> SensorDirectory::Offered() const {
    // Declared before the lock, so if push_back throws, the lock is released before the references
    // gathered so far.
    std::vector<ComPtr<SimulatedSensor>> offered;
    std::lock_guard lock(mutex_);
    for (const ComPtr<SimulatedSensor>& known : sensors_)
        if (!known->left()) offered.push_back(known);
    return offered;
}

std::vector<ComPtr<SimulatedSensor>> SensorDirectory::TakeAll() {
    std::vector<ComPtr<SimulatedSensor>> taken;
    std::lock_guard lock(mutex_);
    // The swap leaves the list empty without releasing a reference under the lock; that falls to
    // the caller.
    taken.swap(sensors_);
    return taken;
}

}  // namespace vsn::sim
