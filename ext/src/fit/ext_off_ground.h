// Pairs clicked off the ground (on a wall, a table, a platform): with a
// fisheye's metric rays and the mounting height, a pair's master ray and
// dome ray meet at a point in space. A pair on the ground meets where the
// ground plane says; a pair whose rays meet clearly above it is off the
// ground, and a mis-click's rays do not meet at all. Off-ground pairs are
// kept out of the ground plane's fit without being called wrong.
#ifndef QZFPTZ_EXT_OFF_GROUND_H
#define QZFPTZ_EXT_OFF_GROUND_H

#include <cstdint>

#include "fit/ext_free_depth_pose.h"
#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

struct OffGround {
    // Whether the dome's offset could show heights at all (a dome at the
    // master's place sees every depth along a ray alike).
    bool shown;
    int32_t count;
    bool off[kMaxPairs];
    double height[kMaxPairs];     // metres above the ground, 0 when not off
    double height_sd[kMaxPairs];  // its standard error from the clicks' scatter
    // The dome's pose fitted with them (their depths free): its rotation
    // and base (metres), when count > 0.
    double rotation[9];
    double base[3];
};

// Where pair i's rays meet under a pose: the point's height above the
// ground and its standard error (sigma: one angle's scatter at the dome,
// radians), and the rays' gap there in radians. False where they do not
// meet in front of both cameras.
struct Meeting {
    double height;
    double height_sd;
    double gap;
};
bool meeting_of(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose,
                double mount_height, double sigma, Meeting *out);

// The significance of pair i's height when its rays meet clearly above the
// ground under pose (below most of the master's height) and meet there
// within its scatter times scale; 0 otherwise.
double off_ground_sigmas(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose,
                         double scale, double mount_height);

// Finds the off-ground pairs of sel: the dome's pose fitted to every pair
// with each pair's depth free, its scale from the ground, then again with
// the ground pairs on the ground and the others free; a pair is off the
// ground when its rays meet clearly above it (beyond what its clicks'
// scatter explains) and meet there within that scatter. At least five
// ground pairs and half the pairs stay on the ground. level: the level
// plane fitted to sel. Returns the ground pairs.
Selection find_off_ground(const PairSet &pairs, const Selection &sel, const Model &level,
                          double mount_height, OffGround *found);

}  // namespace fptz_ext

#endif
