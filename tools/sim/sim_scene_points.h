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

// One third of the master's picture that an installer's pairs keep to:
// a fixed master's left, middle or right strip, or its lower or middle
// band; a fisheye's sector of 120 degrees about the lens centre.
struct PictureThird {
    enum class Part { strip, band, sector };
    Part part = Part::strip;
    int index = 0;         // strip 0-2 from the left, band 1-2 from the top
    double start_rad = 0;  // a sector's first edge, from the picture's +u axis toward +v
    bool contains(const MasterCamera &m, double u, double v) const;
};

// A third drawn for the master: any of the five of a fixed master's, a
// sector anywhere round a fisheye's. One draw from `rng`.
PictureThird draw_third(const MasterCamera &m, Rng &rng);

// The seed of the stream the third is drawn from (the trial's generator
// does not move).
uint64_t third_seed(const Rng &rng);

}  // namespace fptz_sim

#endif
