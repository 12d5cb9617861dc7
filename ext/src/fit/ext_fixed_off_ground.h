// Pairs clicked off the ground with a fixed master: under the level plane
// model a point off the ground moves its dome ray away from the ground's
// prediction only along its epipolar line, toward the master's image in
// the dome when it stands above the ground; a mis-click errs in any
// direction. A pair whose depth, left free, lets the model fit the others
// far better, and whose rays then meet above the ground, is kept out of
// the ground plane's map without being called wrong. Its height rests on
// the model's focal length, which the pairs may pin only loosely.
#ifndef QZFPTZ_EXT_FIXED_OFF_GROUND_H
#define QZFPTZ_EXT_FIXED_OFF_GROUND_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_off_ground.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// Finds the off-ground pairs of sel for a fixed master, freeing one pair's
// depth at a time in the level plane model (kLevelPlaneFixed, fitted to
// sel) while that lowers its cost by more than the clicks explain and the
// pair's rays then meet above the ground; at least five ground pairs and
// half the pairs stay on the ground, and one pair alone is not taken (a
// reading misread along its epipolar line looks the same). Returns the
// ground pairs with those found as free-depth pairs; with pairs found,
// *fitted is the level plane fitted so.
Selection find_fixed_off_ground(const PairSet &pairs, const Selection &sel, const Model &level,
                                double mount_height, OffGround *found, Model *fitted);

}  // namespace fptz_ext

#endif
