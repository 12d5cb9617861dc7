/*
 * Scales a fitted plane model by the master's height into metres and attaches standard errors,
 * found by carrying the covariance of the fit's increments through a numeric gradient. A fixed
 * master's model goes through the focal estimate first: its own focal length is kept when tight
 * enough, otherwise the model is refitted with the one the host's field of view implies. Both ways
 * end in the same geometry step, which clears the output, so the focal source must be written
 * after it.
 */
#include "fit/ext_metric_geometry.h"

#include <cmath>

#include "fit/ext_refine.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kRefitIterations = 100;
// Central-difference step of the derived values in the increments.
constexpr double kSpreadStep = 1e-6;

// The values whose spread is reported, of the model moved by p: the
// offset (3), the dome's height and f.
constexpr int kDerived = 5;
void derived_of(const Model &m, const double *p, double height, double *out) {
    double t[3], n[3], inv_f = 0;
    model_geometry(m, p, t, n, &inv_f);
    for (int k = 0; k < 3; ++k) out[k] = height * t[k];
    // In units of the height the ground is n . x = 1, so the dome at t has 1 - n . t left below
    // it: a height of 10 with n . t = 0.2 gives 8.
    out[3] = height * (1 - dot3(n, t));
    // A zero 1/f, as a fisheye has, gives 0 on both sides of the difference, so its gradient and
    // spread come out 0.
    out[4] = inv_f != 0 ? 1 / inv_f : 0;
}

// Standard errors of the derived values: g^T C g with g their gradient in
// the increments.
bool spread_of(const PairSet &pairs, const Selection &sel, const Model &m, double height,
               double *sd) {
    double cov[kMaxParams * kMaxParams];
    if (!increment_covariance(pairs, sel, m, cov)) return false;
    const int32_t np = model_param_count(m);
    double grad[kDerived][kMaxParams];
    for (int32_t k = 0; k < np; ++k) {
        // Zeroed afresh on each pass, so that a single increment is off its fitted value. Free
        // lens terms get a zero gradient, since model_geometry does not read their increments.
        double p[kMaxParams] = {};
        double plus[kDerived], minus[kDerived];
        p[k] = kSpreadStep;
        derived_of(m, p, height, plus);
        p[k] = -kSpreadStep;
        derived_of(m, p, height, minus);
        for (int q = 0; q < kDerived; ++q) grad[q][k] = (plus[q] - minus[q]) / (2 * kSpreadStep);
    }
    for (int q = 0; q < kDerived; ++q) {
        double v = 0;
        for (int32_t a = 0; a < np; ++a) {
            for (int32_t b = 0; b < np; ++b) v += grad[q][a] * cov[a * np + b] * grad[q][b];
        }
        // Rounding can push a variance below 0; the negated test also refuses NaN before the root.
        if (!(v >= 0) || !std::isfinite(v)) return false;
        sd[q] = std::sqrt(v);
    }
    return true;
}

}  // namespace

bool geometry_spread(const PairSet &pairs, const Selection &sel, const Model &m, double height,
                     double *offset_sd, double *dome_height_sd, double *focal_sd) {
    double sd[kDerived];
    if (!spread_of(pairs, sel, m, height, sd)) return false;
    for (int k = 0; k < 3; ++k) offset_sd[k] = sd[k];
    *dome_height_sd = sd[3];
    *focal_sd = m.kind == kLevelPlaneFixed ? sd[4] : 0;
    return true;
}

bool geometry_of(const PairSet &pairs, const Selection &sel, const Model &m, double height,
                 MetricGeometry *out) {
    *out = MetricGeometry{};
    double t[3], n[3], inv_f = 0;
    model_geometry(m, nullptr, t, n, &inv_f);
    for (int k = 0; k < 9; ++k) out->rotation[k] = m.r[k];
    for (int k = 0; k < 3; ++k) {
        out->offset[k] = height * t[k];
        out->normal[k] = n[k];
    }
    out->dome_height = height - dot3(n, out->offset);
    // a holds 1/f and -c/f: a0 = 0.5 and a2 = 0.1 give f = 2 and c_x = -0.2.
    if (has_intrinsics(m.kind)) {
        out->focal[0] = 1 / m.a[0];
        out->focal[1] = -m.a[2] / m.a[0];
        out->focal[2] = -m.a[3] / m.a[0];
    }
    // A missing spread does not fail the geometry: the errors keep their zeros and has_spread
    // tells the caller.
    out->has_spread = geometry_spread(pairs, sel, m, height, out->offset_sd, &out->dome_height_sd,
                                      &out->focal_sd);
    bool finite = std::isfinite(out->dome_height);
    for (double v : out->offset) finite = finite && std::isfinite(v);
    for (double v : out->focal) finite = finite && std::isfinite(v);
    return finite;
}

bool focal_estimate(const PairSet &pairs, const Selection &sel, const Model &level, double *focal,
                    double *focal_sd) {
    if (level.kind != kLevelPlaneFixed || !(level.a[0] > 0)) return false;
    double sd[kDerived];
    // Height 1 serves here because f does not depend on it.
    if (!spread_of(pairs, sel, level, 1, sd)) return false;
    *focal = 1 / level.a[0];
    *focal_sd = sd[4];
    return std::isfinite(*focal) && std::isfinite(*focal_sd);
}

bool fixed_geometry(const PairSet &pairs, const Selection &sel, const Model &level, double height,
                    double hfov_deg, MetricGeometry *out) {
    *out = MetricGeometry{};
    double focal = 0, focal_sd = 0;
    const bool estimated = focal_estimate(pairs, sel, level, &focal, &focal_sd);
    // At f = 2 the standard error must be below 0.1 for the pairs' own value to be used.
    if (estimated && focal_sd < kFocalDeterminedRelSd * focal) {
        if (!geometry_of(pairs, sel, level, height, out)) return false;
        out->focal_source = kFocalFitted;
        return true;
    }
    if (!(hfov_deg > 0)) return false;
    // The reference frame spans rays -1..1 across: tan(hfov / 2) = 1 / f.
    Model m = level;
    // This kind has no increment for 1/f, so the refit moves the pose and the centre round the
    // given focal length.
    m.kind = kLevelPlaneFocal;
    // A field of view of 90 degrees gives tan 45 = 1, that is f = 1.
    const double inv_f = portable::tan(0.5 * hfov_deg * kPi / 180);
    // The principal point kept where the free fit put it.
    m.a[2] = level.a[2] / level.a[0] * inv_f;
    m.a[3] = level.a[3] / level.a[0] * inv_f;
    m.a[0] = inv_f;
    m.a[1] = inv_f;
    if (refine(pairs, sel, &m, kRefitIterations) < 0) return false;
    if (!geometry_of(pairs, sel, m, height, out)) return false;
    out->focal_source = kFocalGiven;
    return true;
}

}  // namespace fptz_ext
