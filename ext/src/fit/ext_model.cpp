/*
 * Holds a model as a state and evaluates its map, lens, geometry and priors at trial increments
 * without changing that state; model_apply then folds accepted increments in. The functions share
 * one layout of the increment vector: rotation, position and intrinsics or normal as the kind has
 * them, then the free lens terms packed in bit order. A change to that layout has to be made in
 * the parameter counts, the evaluation and the folding together, or the folded state no longer
 * gives the map that was tried.
 */
#include "fit/ext_model.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// One degree of the normal's direction weighs like this many degrees of
// pointing: the prior decides only where the pairs do not. A pair's
// residual scatters by about 0.1 degree in the whitened units.
constexpr double kNormalPriorWeight = 0.01 / (0.1 * kPi / 180);
// The principal point's spread about the picture's middle, in the ray's
// units (half the reference frame's width): 0.03 is 1.5 % of the width,
// what lens mounts and sensor placement commonly leave.
constexpr double kCentreSigma = 0.03;
// The lens priors' spreads (see lens_prior_residuals).
constexpr double kEdgeAngleSigma = 6 * kPi / 180;
constexpr double kShapeSigma = 0.05;
constexpr double kShiftSigma = 0.01;
constexpr double kK1CornerSigma = 0.25;
constexpr double kK2CornerSigma = 0.10;

// Two unit tangents of a unit vector, chosen the same way every time.
void tangents_of(const double *n, double *e1, double *e2) {
    // The x axis serves unless n lies within about 26 degrees of it (cosine 0.9), then the y axis,
    // so the cross product never comes near zero.
    const double axis[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0,
                            0.0};
    cross3(n, axis, e1);
    normalize3(e1);
    cross3(n, e1, e2);
}

// The increment is composed on the left, so w turns in the dome's frame, after r.
void moved_rotation(const double *r, const double *w, double *out) {
    double d[9];
    rotation_from_vector(w, d);
    mat_mul3(d, r, out);
}

// A = K^-1 of a camera with square pixels: scale 1/f and principal point
// (c_x, c_y) = -(a2, a3) / a0, moved by (ds, da2, da3).
void moved_intrinsics(const double *a, const double *p, double *out) {
    // One scale fills both diagonal entries, so a[1] is not read here; model_apply keeps it equal
    // to a[0].
    const double s = a[0] + p[0];
    const double m[9] = {s, 0, a[2] + p[1], 0, s, a[3] + p[2], 0, 0, 1};
    for (int k = 0; k < 9; ++k) out[k] = m[k];
}

// The intrinsics' increments of a model (where they start in p, and
// whether 1/f moves), as moved_intrinsics takes them.
void model_intrinsics(const Model &m, const double *p, double *out) {
    // The scale's increment is fixed at 0, and the centre's two follow directly after rotation and
    // position.
    if (m.kind == kLevelPlaneFocal) {
        const double q[3] = {0, p[6], p[7]};
        moved_intrinsics(m.a, q, out);
        return;
    }
    // The intrinsics start at 3 after the rotation alone, at 6 when a position comes between.
    moved_intrinsics(m.a, p + (m.kind == kRotationFixed ? 3 : 6), out);
}

// The step lies in the plane touching the unit sphere at n, and normalising brings it back onto
// the sphere. Small steps are angles in radians; a step of 0.1 turns n by about 5.7 degrees.
void moved_normal(const double *n, const double *p, double *out) {
    double e1[3], e2[3];
    tangents_of(n, e1, e2);
    for (int k = 0; k < 3; ++k) out[k] = n[k] + p[0] * e1[k] + p[1] * e2[k];
    normalize3(out);
}

}  // namespace

// These counts are also where the lens increments start, so they must match the offsets used in
// model_matrix and model_apply.
int32_t param_count(ModelKind kind) {
    switch (kind) {
        case kRotationFisheye:
            return 3;
        case kRotationFixed:
            return 6;
        case kPlane:
            return 9;
        case kMetricPlane:
            return 8;
        case kLevelPlane:
            return 6;
        case kLevelPlaneFixed:
            return 9;
        case kLevelPlaneFocal:
            return 8;
    }
    return 0;
}

int32_t lens_free_count(const Model &m) {
    int32_t c = 0;
    for (int32_t k = 0; k < kLensTermCount; ++k) c += (m.lens_free >> k) & 1;
    return c;
}

int32_t model_param_count(const Model &m) {
    return param_count(m.kind) + lens_free_count(m);
}

// H scaled by any factor gives the same map, so its nine entries count as eight: with two free
// lens terms the result is 10.
int32_t effective_param_count(const Model &m) {
    return param_count(m.kind) - (m.kind == kPlane ? 1 : 0) + lens_free_count(m);
}

void model_lens(const Model &m, const double *p, LensTerms *out) {
    *out = m.lens;
    if (m.lens.kind == kLensNone) return;
    if (p != nullptr) {
        const double *q = p + param_count(m.kind);
        // Only free terms consume an increment: with bits 0 and 2 set, term 0 takes q[0] and term
        // 2 takes q[1].
        for (int32_t k = 0; k < kLensTermCount; ++k) {
            if ((m.lens_free >> k) & 1) out->term[k] += *q++;
        }
    }
    // The centre follows the principal point instead of being fitted by itself, so it overwrites
    // what the loop left in the centre terms. With a0 = 0.5 and a2 = 0.1 it is at -0.2.
    if (m.lens.kind == kLensRadial && has_intrinsics(m.kind)) {
        // The principal point c = -(a2, a3) / a0 of the moved intrinsics.
        if (m.kind == kLevelPlaneFocal) {
            // This kind holds 1/f, so the division below takes a[0] unmoved.
            const double a2 = p == nullptr ? m.a[2] : m.a[2] + p[6];
            const double a3 = p == nullptr ? m.a[3] : m.a[3] + p[7];
            out->term[kTermCentreU] = -a2 / m.a[0];
            out->term[kTermCentreV] = -a3 / m.a[0];
            return;
        }
        const double *q = p == nullptr ? nullptr : p + (m.kind == kRotationFixed ? 3 : 6);
        const double s = q == nullptr ? m.a[0] : m.a[0] + q[0];
        const double a2 = q == nullptr ? m.a[2] : m.a[2] + q[1];
        const double a3 = q == nullptr ? m.a[3] : m.a[3] + q[2];
        out->term[kTermCentreU] = -a2 / s;
        out->term[kTermCentreV] = -a3 / s;
    }
}

void set_lens_priors(const Optics &o, Model *m) {
    m->prior_edge_angle = configured_angle(o, 1.0);
    // A fisheye's priors do not use the corner radius, which is left as it was.
    if (o.master_kind == kMasterFisheye) return;
    double corner[2];
    lens_input(o, 0, 0, corner);
    m->prior_corner_r2 = corner[0] * corner[0] + corner[1] * corner[1];
}

void lens_prior_residuals(const Model &m, const double *p, double *out) {
    LensTerms lens;
    model_lens(m, p, &lens);
    int32_t k = 0;
    for (int32_t t = 0; t < kLensTermCount; ++t) {
        if (((m.lens_free >> t) & 1) == 0) continue;
        double r = 0;
        // The priors weigh the distortion at the corner, k1 r^2 and k2 r^4, not the bare
        // coefficients. With r^2 = 1.25, k1 = 0.2 gives 0.25 / 0.25, a residual of 1.
        if (lens.kind == kLensRadial) {
            const double r2 = m.prior_corner_r2;
            r = t == kTermK1 ? lens.term[t] * r2 / kK1CornerSigma
                             : lens.term[t] * r2 * r2 / kK2CornerSigma;
        } else if (t == kTermScale) {
            // The scale is judged by the whole curve's angle at the edge, so this residual also
            // changes when the shape terms move.
            r = (curve_angle(lens, 1.0) - m.prior_edge_angle) / kEdgeAngleSigma;
        } else if (t == kTermT1 || t == kTermT2) {
            r = lens.term[t] / kShapeSigma;
        } else {
            r = lens.term[t] / kShiftSigma;
        }
        // Packed like the increments, so out receives lens_free_count(m) values.
        out[k++] = r;
    }
}

void model_matrix(const Model &m, const double *p, double *out) {
    const double zero[kMaxParams] = {};
    if (p == nullptr) p = zero;
    switch (m.kind) {
        case kRotationFisheye:
            moved_rotation(m.r, p, out);
            return;
        case kRotationFixed: {
            double r[9], a[9];
            moved_rotation(m.r, p, r);
            moved_intrinsics(m.a, p + 3, a);
            mat_mul3(r, a, out);
            return;
        }
        case kPlane:
            // H is not rescaled here; its norm is restored when model_apply folds the step in.
            for (int k = 0; k < 9; ++k) out[k] = m.h[k] + p[k];
            return;
        case kMetricPlane:
        case kLevelPlane:
        case kLevelPlaneFixed:
        case kLevelPlaneFocal: {
            double r[9], n[3];
            moved_rotation(m.r, p, r);
            // A level dome's normal is the third row of the moved R, so turning the dome tilts the
            // ground with it.
            if (m.kind != kMetricPlane) {
                n[0] = r[6];
                n[1] = r[7];
                n[2] = r[8];
            } else {
                moved_normal(m.n, p + 6, n);
            }
            const double t[3] = {m.t[0] + p[3], m.t[1] + p[4], m.t[2] + p[5]};
            double s[9];
            // I - t n^T takes a ground point x with n . x = 1 to x - t, the same point seen from
            // the dome. With t = (0.5, 0, 0) and n = (0, 0, 1), the ray (0, 0, 1) becomes (-0.5,
            // 0, 1).
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) s[3 * i + j] = (i == j ? 1.0 : 0.0) - t[i] * n[j];
            }
            if (!has_intrinsics(m.kind)) {
                mat_mul3(r, s, out);
                return;
            }
            double a[9], rs[9];
            model_intrinsics(m, p, a);
            // A stands rightmost because it must turn the configured ray into a metric one before
            // the plane and the rotation act.
            mat_mul3(r, s, rs);
            mat_mul3(rs, a, out);
            return;
        }
    }
}

void model_geometry(const Model &m, const double *p, double *t, double *n, double *inv_focal) {
    const double zero[kMaxParams] = {};
    if (p == nullptr) p = zero;
    double r[9];
    moved_rotation(m.r, p, r);
    const bool plane = m.kind == kMetricPlane || m.kind == kLevelPlane ||
                       m.kind == kLevelPlaneFixed || m.kind == kLevelPlaneFocal;
    for (int k = 0; k < 3; ++k) {
        // Without the plane test, kRotationFixed's intrinsics increments, which also start at
        // p[3], would be read as a position.
        t[k] = plane ? m.t[k] + p[3 + k] : 0;
        n[k] = r[6 + k];
    }
    if (m.kind == kMetricPlane) moved_normal(m.n, p + 6, n);
    *inv_focal = 0;
    if (has_intrinsics(m.kind)) {
        double a[9];
        model_intrinsics(m, p, a);
        *inv_focal = a[0];
    }
}

bool model_epipole(const Model &m, const double *p, double *out) {
    if (m.kind == kRotationFisheye || m.kind == kRotationFixed || m.kind == kPlane) return false;
    double t[3], n[3], inv_f = 0, r[9];
    model_geometry(m, p, t, n, &inv_f);
    const double zero[kMaxParams] = {};
    moved_rotation(m.r, p == nullptr ? zero : p, r);
    // A point off the plane adds a multiple of t before the rotation, so its dome ray shifts along
    // R t. The result is not normalised, and a dome at the master's position (t = 0) has no such
    // direction.
    mat_vec3(r, t, out);
    return norm3(out) > 0;
}

// The steps below depend on their order: the rotation is folded before the level normal is read
// from it, and the intrinsics before the lens centre. Afterwards p is spent, and new increments
// count from the moved state.
void model_apply(Model *m, const double *p) {
    double r[9];
    switch (m->kind) {
        case kRotationFisheye:
        case kRotationFixed:
        case kMetricPlane:
        case kLevelPlane:
        case kLevelPlaneFixed:
        case kLevelPlaneFocal:
            moved_rotation(m->r, p, r);
            for (int k = 0; k < 9; ++k) m->r[k] = r[k];
            break;
        case kPlane:
            break;
    }
    if (m->kind == kRotationFixed || m->kind == kLevelPlaneFixed) {
        const double *q = p + (m->kind == kRotationFixed ? 3 : 6);
        m->a[0] += q[0];
        m->a[1] = m->a[0];
        m->a[2] += q[1];
        m->a[3] += q[2];
    }
    if (m->kind == kLevelPlaneFocal) {
        m->a[2] += p[6];
        m->a[3] += p[7];
    }
    if (m->kind == kPlane) {
        double s = 0;
        for (int k = 0; k < 9; ++k) {
            m->h[k] += p[k];
            s += m->h[k] * m->h[k];
        }
        s = std::sqrt(s);
        // Dividing by the norm leaves the map's directions unchanged; an all-zero H is left alone.
        if (s > 0) {
            for (double &v : m->h) v /= s;
        }
    }
    if (m->kind == kLevelPlane || m->kind == kLevelPlaneFixed || m->kind == kLevelPlaneFocal) {
        for (int k = 0; k < 3; ++k) {
            m->t[k] += p[3 + k];
            m->n[k] = m->r[6 + k];
        }
    }
    if (m->kind == kMetricPlane) {
        double n[3];
        // Both increments refer to the tangents of the old normal, so the new one is built aside
        // before m->n is overwritten.
        moved_normal(m->n, p + 6, n);
        for (int k = 0; k < 3; ++k) {
            m->t[k] += p[3 + k];
            m->n[k] = n[k];
        }
    }
    if (m->lens.kind != kLensNone) {
        const double *q = p + param_count(m->kind);
        for (int32_t k = 0; k < kLensTermCount; ++k) {
            if ((m->lens_free >> k) & 1) m->lens.term[k] += *q++;
        }
        // The intrinsics are already moved, so null increments put the centre on the new principal
        // point without adding p twice.
        LensTerms centred;
        model_lens(*m, nullptr, &centred);
        m->lens = centred;
    }
}

int32_t prior_count(ModelKind kind) {
    return kind == kMetricPlane || has_intrinsics(kind) ? 2 : 0;
}

// Call it only for kinds whose prior_count is 2; the others would fall through to the kMetricPlane
// part. Unlike model_matrix it does not accept a null p.
void prior_residuals(const Model &m, const double *p, double *out) {
    if (has_intrinsics(m.kind)) {
        double a[9];
        model_intrinsics(m, p, a);
        // The ratio is the principal point with its sign turned, which a squared residual does not
        // see; 0.03 off the middle gives 1.
        out[0] = a[2] / a[0] / kCentreSigma;
        out[1] = a[5] / a[0] / kCentreSigma;
        return;
    }
    double r[9], n[3];
    moved_rotation(m.r, p, r);
    moved_normal(m.n, p + 6, n);
    // The dome's vertical (its frame's z) in the master's frame.
    const double up[3] = {r[6], r[7], r[8]};
    double e1[3], e2[3];
    tangents_of(up, e1, e2);
    // The normal's tilt from the vertical is taken as an angle towards each tangent. By the
    // weight, 10 degrees of tilt costs a residual of 1.
    out[0] = kNormalPriorWeight * portable::atan2(dot3(e1, n), dot3(up, n));
    out[1] = kNormalPriorWeight * portable::atan2(dot3(e2, n), dot3(up, n));
}

}  // namespace fptz_ext
