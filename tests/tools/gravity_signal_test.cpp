/*
 * Checks the simulated gravity vector in two layers: GravityAt as a pure function of time, and
 * GravitySignal, which adds noise to it. The pure function is held to its directions, length and
 * period, then serves as the reference from which the noise is measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/gravity_signal.h"

namespace vsn::sim {
namespace {

TEST(GravitySignal, TurnsFromMinusZToMinusXToMinusYAndBackOncePerTurn) {
    const struct {
        double seconds;
        Acceleration expected;
    } rows[] = {
        {0.0, {0, 0, -1}},          {kTurnSeconds / 3, {-1, 0, 0}},     {2 * kTurnSeconds / 3, {0, -1, 0}},
        {kTurnSeconds, {0, 0, -1}}, {4 * kTurnSeconds / 3, {-1, 0, 0}},
    };
    // The last row, a third into the second turn, repeats the direction of the first turn.
    for (const auto& row : rows) {
        const Acceleration g = GravityAt(row.seconds);
        EXPECT_NEAR(g.x, row.expected.x, 1e-9) << row.seconds;
        EXPECT_NEAR(g.y, row.expected.y, 1e-9) << row.seconds;
        EXPECT_NEAR(g.z, row.expected.z, 1e-9) << row.seconds;
    }
}

TEST(GravitySignal, Is1gLongAtEveryTimeAndChangesTheSignsOfXAndY) {
    bool xPositive = false, xNegative = false, yPositive = false, yNegative = false;
    for (double seconds = 0.0; seconds < kTurnSeconds; seconds += 0.05) {
        const Acceleration g = GravityAt(seconds);
        EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z), 1.0, 1e-9) << seconds;
        // The 0.1 margin keeps rounding errors around zero from counting as a change of sign.
        xPositive = xPositive || g.x > 0.1;
        xNegative = xNegative || g.x < -0.1;
        yPositive = yPositive || g.y > 0.1;
        yNegative = yNegative || g.y < -0.1;
    }
    EXPECT_TRUE(xPositive && xNegative && yPositive && yNegative);
}

TEST(GravitySignal, AddsALittleNoiseThatRepeatsFromTheSameStart) {
    // Equal seeds must give equal samples, hence the exact comparisons below.
    GravitySignal first(7), second(7);
    double sum = 0.0, squares = 0.0;
    constexpr int kSamples = 4000;
    for (int index = 0; index < kSamples; ++index) {
        const double seconds = index * 0.016;
        const Acceleration a = first.SampleAt(seconds);
        const Acceleration b = second.SampleAt(seconds);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.z, b.z);
        const double noise = a.z - GravityAt(seconds).z;
        EXPECT_LT(std::fabs(noise), 10 * kNoiseG);
        sum += noise;
        squares += noise * noise;
    }
    // The mean of 4000 independent samples strays by about kNoiseG / 63, well within this bound.
    EXPECT_NEAR(sum / kSamples, 0.0, kNoiseG / 5);
    EXPECT_NEAR(std::sqrt(squares / kSamples), kNoiseG, kNoiseG / 5);
}

}  // namespace
}  // namespace vsn::sim
