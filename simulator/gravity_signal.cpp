#include "simulator/gravity_signal.h"

#include <cmath>

namespace vsn::sim {

Acceleration GravityAt(double seconds) {
    // Rodrigues' rotation of v = (0, 0, -1) by the angle a about the unit axis k = (1, 1, 1)/sqrt(3):
    // v cos a + (k x v) sin a + k (k . v)(1 - cos a), with k x v = (-1, 1, 0)/sqrt(3) and
    // k . v = -1/sqrt(3).
    constexpr double kPi = 3.14159265358979323846;
    const double angle = 2.0 * kPi * std::fmod(seconds, kTurnSeconds) / kTurnSeconds;
    const double c = std::cos(angle);
    const double s = std::sin(angle) / std::sqrt(3.0);
    const double along = -(1.0 - c) / 3.0;
    return {along - s, along + s, along - c};
}

Acceleration GravitySignal::SampleAt(double seconds) {
    const Acceleration gravity = GravityAt(seconds);
    const double nx = noise_(random_);
    const double ny = noise_(random_);
    const double nz = noise_(random_);
    return {gravity.x + nx, gravity.y + ny, gravity.z + nz};
}

}  // namespace vsn::sim
