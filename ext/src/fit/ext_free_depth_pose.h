// The dome's pose over a fisheye master (rotation R and base T, metres,
// the dome ray of a point X being R (X - T)) from pairs of two kinds: a
// ground pair's point where its master ray meets the level ground (the
// dome's pan axis its normal, the master the mount height above it), a
// free pair's anywhere along its master ray, so that it constrains the pose
// only by its dome ray lying in the plane of T and that ray.
#ifndef QZFPTZ_EXT_FREE_DEPTH_POSE_H
#define QZFPTZ_EXT_FREE_DEPTH_POSE_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

struct Pose {
    double r[9];
    double base[3];  // metres, master frame
};

// Each pair's master ray (bent by the model's lens) and one angle's scatter
// at the dome in radians, as the level plane model sees them.
struct PoseRays {
    double ray[kMaxPairs][3];
    double sigma[kMaxPairs];
};

void pose_of_level(const Model &level, double mount_height, Pose *out);
void pose_rays_of(const PairSet &pairs, const Model &level, PoseRays *out);

// Least squares over the pairs in use (free[i]: its depth free), at most
// iterations steps. With every pair free the base's length is held (the
// pairs then fix its direction only). Returns the whitened sum of squares,
// negative when it is not finite.
double fit_pose(const PairSet &pairs, const PoseRays &rays, const Selection &use, const bool *free,
                double mount_height, int32_t iterations, Pose *pose);

// The covariance (6 x 6, row-major: the rotation's increment, then the
// base's) of a fitted pose, scaled by the residuals' scatter over the
// expected one where that is above 1; false where the pairs leave it
// undetermined.
bool pose_covariance(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                     const bool *free, double mount_height, const Pose &pose, double *cov);

// The pose moved by increments p (6: the rotation's, then the base's).
void moved_pose(const Pose &pose, const double *p, Pose *out);

// A free pair's whitened residual: its dome ray's angle out of the plane
// of the base and its master ray, over its scatter.
double free_residual(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose);

}  // namespace fptz_ext

#endif
