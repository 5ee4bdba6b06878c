// The simulated accelerometer's signal: gravity, 1 g, turning slowly through the device's axes,
// with a little noise on each axis.
//
// The device starts lying flat, face up, so gravity reads (0, 0, -1) g as the platform reports
// it (a device at rest measures -1 g along the axis that points up). The vector then turns
// about the diagonal (1, 1, 1), which carries it from -z to -x to -y and back to -z once per
// kTurnSeconds: every axis in turn sees the full swing, and the signs of x and y change, so a
// display orientation flip is plain in the numbers.
#pragma once

#include <cstdint>
#include <random>

namespace vsn::sim {

struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr double kTurnSeconds = 12.0;
inline constexpr double kNoiseG = 0.005;  // the noise's standard deviation on each axis

// Gravity at `seconds` from the start, without noise; its length is 1 g at every time.
Acceleration GravityAt(double seconds);

// Gravity plus a small Gaussian noise per axis, from a generator started at `noiseStart`, so a
// run is reproducible. Not thread-safe: one owner draws from it.
class GravitySignal {
public:
    explicit GravitySignal(std::uint32_t noiseStart = 1) : random_(noiseStart) {}
    Acceleration SampleAt(double seconds);

private:
    std::minstd_rand random_;
    std::normal_distribution<double> noise_{0.0, kNoiseG};
};

}  // namespace vsn::sim
