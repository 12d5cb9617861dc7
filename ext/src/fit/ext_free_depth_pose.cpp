/*
 * Fits a pose, a rotation and a base position, to pairs of which some lie on the ground and others
 * at unknown depth, by damped least squares over six parameters. A level plane model supplies the
 * starting pose and the rays with their scatters, which stay fixed while the pose moves. Ground
 * pairs are held to the plane's map, free ones to their epipolar plane, and each residual is
 * divided by its pair's scatter, so costs are in squared sigmas. The fit and the covariance share
 * the same normal equations. The mount height must be the same throughout, since the base is
 * scaled by it and divided by it again.
 */
#include "fit/ext_free_depth_pose.h"

#include <cmath>

#include "fit/ext_refine.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kPoseParams = 6;  // a rotation increment, the base's move
constexpr double kStep = 1e-7;      // central-difference step

// The level plane's map of a pose: R (I - t n^T), t = T / h, n = R^T z.
void pose_map(const Pose &pose, double mount_height, double *map) {
    // The third row of R is R^T z, so no transpose is needed.
    const double *n = pose.r + 6;
    double m[9];
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            m[3 * a + b] = (a == b ? 1.0 : 0.0) - pose.base[a] / mount_height * n[b];
        }
    }
    mat_mul3(pose.r, m, map);
}

// The angle, in sigmas, by which the dome direction, turned back by R^T, leaves the plane through
// the base and the master's ray. The normal is made unit length, so the base's direction counts
// but its length does not. With the base along the ray there is no such plane, and the pair adds
// nothing.
double free_residual_of(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose) {
    double plane[3];
    cross3(pose.base, rays.ray[i], plane);
    if (!normalize3(plane)) return 0;
    double e[3];
    mat_t_vec3(pose.r, pairs.dome[i], e);
    const double s = dot3(plane, e);
    // Rounding can push s * s past 1; the clamp keeps the square root real.
    return portable::atan2(s, std::sqrt(1 - (s * s < 1 ? s * s : 1))) / rays.sigma[i];
}

int32_t residuals(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                  const bool *free, double mount_height, const Pose &pose, double *out) {
    double map[9];
    pose_map(pose, mount_height, map);
    int32_t k = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!use.use[i]) continue;
        if (free[i]) {
            out[k++] = free_residual_of(pairs, rays, i, pose);
            // The zero keeps two slots a pair, so the residual count and the cost do not depend on
            // which pairs are free.
            out[k++] = 0;
        } else {
            ray_residuals(pairs, i, map, rays.ray[i], out + k);
            out[k] /= rays.sigma[i];
            out[k + 1] /= rays.sigma[i];
            k += 2;
        }
    }
    return k;
}

// A sum that is not finite becomes -1, which callers read as failure, as a true cost cannot be
// negative.
double sum_of_squares(const double *r, int32_t n) {
    double s = 0;
    for (int32_t k = 0; k < n; ++k) s += r[k] * r[k];
    return std::isfinite(s) ? s : -1;
}

// Rescales the base to the given length and keeps its direction; a zero base is left as it is.
void hold_length(double length, Pose *pose) {
    const double now = norm3(pose->base);
    if (!(now > 0)) return;
    for (double &v : pose->base) v *= length / now;
}

// J^T J and -J^T r of the residuals at the pose, J by central differences.
int32_t normal_equations(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                         const bool *free, double mount_height, const Pose &pose, double *jtj,
                         double *jtr, double *cost) {
    double r[2 * kMaxPairs];
    const int32_t nr = residuals(pairs, rays, use, free, mount_height, pose, r);
    *cost = sum_of_squares(r, nr);
    double jac[kPoseParams][2 * kMaxPairs];
    for (int c = 0; c < kPoseParams; ++c) {
        // Cleared for each column, so one parameter moves at a time.
        double p[kPoseParams] = {};
        Pose plus, minus;
        double rp[2 * kMaxPairs], rm[2 * kMaxPairs];
        p[c] = kStep;
        moved_pose(pose, p, &plus);
        p[c] = -kStep;
        moved_pose(pose, p, &minus);
        residuals(pairs, rays, use, free, mount_height, plus, rp);
        residuals(pairs, rays, use, free, mount_height, minus, rm);
        for (int32_t k = 0; k < nr; ++k) jac[c][k] = (rp[k] - rm[k]) / (2 * kStep);
    }
    for (int a = 0; a < kPoseParams; ++a) {
        jtr[a] = 0;
        // The minus sign is taken in here, so solving with jtr gives the step to add, not one to
        // subtract.
        for (int32_t k = 0; k < nr; ++k) jtr[a] -= jac[a][k] * r[k];
        for (int b = 0; b < kPoseParams; ++b) {
            double s = 0;
            for (int32_t k = 0; k < nr; ++k) s += jac[a][k] * jac[b][k];
            jtj[a * kPoseParams + b] = s;
        }
    }
    return nr;
}

}  // namespace

// The first three parameters turn the pose from the left, the last three add to the base. Zero
// parameters give back the same pose, so derivatives are taken around zero.
void moved_pose(const Pose &pose, const double *p, Pose *out) {
    double dr[9];
    rotation_from_vector(p, dr);
    mat_mul3(dr, pose.r, out->r);
    for (int k = 0; k < 3; ++k) out->base[k] = pose.base[k] + p[3 + k];
}

// Inverts J^T J a column at a time by solving against unit vectors, then scales by the cost per
// spare residual. On false, cov may be partly written.
bool pose_covariance(const PairSet &pairs, const PoseRays &rays, const Selection &use,
                     const bool *free, double mount_height, const Pose &pose, double *cov) {
    double jtj[kPoseParams * kPoseParams], jtr[kPoseParams], cost = 0;
    normal_equations(pairs, rays, use, free, mount_height, pose, jtj, jtr, &cost);
    int32_t observed = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        // A free pair's padded zero is no observation: four ground pairs and two free ones give
        // 10, which leaves 4 spare.
        if (use.use[i]) observed += free[i] ? 1 : 2;
    }
    const int32_t spare = observed - kPoseParams;
    if (spare <= 0 || cost < 0) return false;
    double s2 = cost / spare;
    // Pairs that agree better than their scatters do not shrink the covariance; a cost of 6 over 4
    // spare widens it by 1.5.
    if (!(s2 > 1)) s2 = 1;
    for (int c = 0; c < kPoseParams; ++c) {
        double a[kPoseParams * kPoseParams], e[kPoseParams] = {}, x[kPoseParams];
        for (int k = 0; k < kPoseParams * kPoseParams; ++k) a[k] = jtj[k];
        e[c] = 1;
        if (!solve_spd(a, e, kPoseParams, x)) return false;
        for (int k = 0; k < kPoseParams; ++k) {
            cov[k * kPoseParams + c] = s2 * x[k];
            if (!std::isfinite(cov[k * kPoseParams + c])) return false;
        }
    }
    return true;
}

void pose_of_level(const Model &level, double mount_height, Pose *out) {
    double t[3], n[3], inv_f = 0;
    model_geometry(level, nullptr, t, n, &inv_f);
    for (int k = 0; k < 9; ++k) out->r[k] = level.r[k];
    for (int k = 0; k < 3; ++k) out->base[k] = mount_height * t[k];
}

void pose_rays_of(const PairSet &pairs, const Model &level, PoseRays *out) {
    LensTerms lens;
    model_lens(level, nullptr, &lens);
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (lens.kind == kLensNone) {
            for (int k = 0; k < 3; ++k) out->ray[i][k] = pairs.master[i][k];
        } else {
            bent_ray(lens, pairs.lens_in[i], out->ray[i]);
            normalize3(out->ray[i]);
        }
        // Each scatter is asked for with its pair alone selected, so it is that pair's own and not
        // a figure over the whole set.
        Selection one{};
        one.use[i] = true;
        one.count = 1;
        out->sigma[i] = expected_scatter_deg(pairs, one, level) / kDegPerRad;
        // Residuals are divided by sigma, so a zero or NaN scatter is replaced by a milliradian.
        if (!(out->sigma[i] > 0)) out->sigma[i] = 1e-3;
    }
}

double free_residual(const PairSet &pairs, const PoseRays &rays, int32_t i, const Pose &pose) {
    return free_residual_of(pairs, rays, i, pose);
}

// Levenberg-Marquardt from the given pose. A step is kept when it lowers the cost, so the pose is
// no worse on return; -1 means the starting cost was not finite, with the pose untouched.
double fit_pose(const PairSet &pairs, const PoseRays &rays, const Selection &use, const bool *free,
                double mount_height, int32_t iterations, Pose *pose) {
    // One ground pair in use is enough to let the base's length move.
    bool all_free = true;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (use.use[i] && !free[i]) all_free = false;
    }
    const double length = norm3(pose->base);
    double r[2 * kMaxPairs];
    const int32_t nr = residuals(pairs, rays, use, free, mount_height, *pose, r);
    double cost = sum_of_squares(r, nr);
    if (cost < 0) return -1;
    double lambda = 1e-3;
    for (int32_t it = 0; it < iterations; ++it) {
        double jtj[kPoseParams * kPoseParams], jtr[kPoseParams], at = 0;
        normal_equations(pairs, rays, use, free, mount_height, *pose, jtj, jtr, &at);
        bool stepped = false;
        for (int tries = 0; tries < 10 && !stepped; ++tries) {
            double a[kPoseParams * kPoseParams];
            for (int k = 0; k < kPoseParams * kPoseParams; ++k) a[k] = jtj[k];
            for (int k = 0; k < kPoseParams; ++k) {
                // The small term keeps some damping on a parameter that no residual responds to,
                // whose diagonal is zero.
                a[k * kPoseParams + k] += lambda * (jtj[k * kPoseParams + k] + 1e-12);
            }
            double x[kPoseParams];
            if (solve_spd(a, jtr, kPoseParams, x)) {
                Pose next;
                moved_pose(*pose, x, &next);
                // Epipolar residuals alone say nothing of the base's length, so it is held at its
                // starting value instead of drifting.
                if (all_free) hold_length(length, &next);
                double rn[2 * kMaxPairs];
                residuals(pairs, rays, use, free, mount_height, next, rn);
                const double c = sum_of_squares(rn, nr);
                if (c >= 0 && c < cost) {
                    // The threshold is relative for large costs and absolute near zero: at a cost
                    // of 99 a gain under 1e-10 ends the fit.
                    const bool done = cost - c < 1e-12 * (1 + cost);
                    *pose = next;
                    cost = c;
                    for (int32_t k = 0; k < nr; ++k) r[k] = rn[k];
                    lambda = lambda > 1e-9 ? lambda / 10 : lambda;
                    stepped = true;
                    if (done) return cost;
                    // Skips the raise of lambda below; stepped then ends the tries.
                    continue;
                }
            }
            lambda *= 10;
        }
        // Ten tries, each damped ten times more than the last, found nothing lower, so the current
        // pose stands.
        if (!stepped) break;
    }
    return cost;
}

}  // namespace fptz_ext
