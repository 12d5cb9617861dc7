// Scene points an installer clicks off the ground: on a wall (0.5-2.5 m
// up along it) or on a platform 1 m up, in place of some ground pairs.
#ifndef FPTZ_SIM_SCENE_POINTS_H
#define FPTZ_SIM_SCENE_POINTS_H

#include <cstdint>

#include "sim_trial.h"

namespace fptz_sim {

constexpr double kWallLowest = 0.5, kWallHighest = 2.5;  // metres up a wall
constexpr double kPlatformHeight = 1.0;

// The seed of the off-ground stream, taken from the trial's generator
// without moving it.
uint64_t off_ground_seed(const Rng &rng);

// Replaces off_ground_min..max of the trial's pairs (which ones drawn) by
// clicks on one wall or one platform of the installation, marking them
// in pair_off_ground; a pair whose replacement cannot be found stays on
// the ground. Every draw comes from `rng`.
void place_off_ground_pairs(const Scenario &s, Trial *t, Rng &rng);

// A wall: the vertical plane through `foot` along `heading_rad`; a
// platform: a 2 x 3 m top at kPlatformHeight centred above `foot`.
struct OffGroundSurface {
    bool wall = true;
    Vec3 foot;
    double heading_rad = 0;
    // The point at (along, across) on it: along the wall and up (metres,
    // `across` the height), or along and across the platform's top.
    Vec3 point(double along, double across) const;
};

}  // namespace fptz_sim

#endif
