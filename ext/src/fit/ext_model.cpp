#include "fit/ext_model.h"

#include <cmath>

#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// One degree of the normal's direction weighs like this many degrees of
// pointing: the prior decides only where the pairs do not.
constexpr double kNormalPriorWeight = 0.01;

// Two unit tangents of a unit vector, chosen the same way every time.
void tangents_of(const double *n, double *e1, double *e2) {
    const double axis[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0,
                            0.0};
    cross3(n, axis, e1);
    normalize3(e1);
    cross3(n, e1, e2);
}

void moved_rotation(const double *r, const double *w, double *out) {
    double d[9];
    rotation_from_vector(w, d);
    mat_mul3(d, r, out);
}

void moved_normal(const double *n, const double *p, double *out) {
    double e1[3], e2[3];
    tangents_of(n, e1, e2);
    for (int k = 0; k < 3; ++k) out[k] = n[k] + p[0] * e1[k] + p[1] * e2[k];
    normalize3(out);
}

}  // namespace

int32_t param_count(ModelKind kind) {
    switch (kind) {
        case kRotationFisheye:
            return 3;
        case kRotationFixed:
            return 7;
        case kPlane:
            return 9;
        case kMetricPlane:
            return 8;
        case kLevelPlane:
            return 6;
    }
    return 0;
}

void model_matrix(const Model &m, const double *p, double *out) {
    const double zero[kMaxParams] = {};
    if (p == nullptr) p = zero;
    switch (m.kind) {
        case kRotationFisheye:
            moved_rotation(m.r, p, out);
            return;
        case kRotationFixed: {
            double r[9];
            moved_rotation(m.r, p, r);
            const double a[9] = {
                m.a[0] + p[3], 0, m.a[2] + p[5], 0, m.a[1] + p[4], m.a[3] + p[6], 0, 0, 1};
            mat_mul3(r, a, out);
            return;
        }
        case kPlane:
            for (int k = 0; k < 9; ++k) out[k] = m.h[k] + p[k];
            return;
        case kMetricPlane:
        case kLevelPlane: {
            double r[9], n[3];
            moved_rotation(m.r, p, r);
            if (m.kind == kLevelPlane) {
                n[0] = r[6];
                n[1] = r[7];
                n[2] = r[8];
            } else {
                moved_normal(m.n, p + 6, n);
            }
            const double t[3] = {m.t[0] + p[3], m.t[1] + p[4], m.t[2] + p[5]};
            double s[9];
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) s[3 * i + j] = (i == j ? 1.0 : 0.0) - t[i] * n[j];
            }
            mat_mul3(r, s, out);
            return;
        }
    }
}

void model_apply(Model *m, const double *p) {
    double r[9];
    switch (m->kind) {
        case kRotationFisheye:
        case kRotationFixed:
        case kMetricPlane:
        case kLevelPlane:
            moved_rotation(m->r, p, r);
            for (int k = 0; k < 9; ++k) m->r[k] = r[k];
            break;
        case kPlane:
            break;
    }
    if (m->kind == kRotationFixed) {
        for (int k = 0; k < 4; ++k) m->a[k] += p[3 + k];
    }
    if (m->kind == kPlane) {
        double s = 0;
        for (int k = 0; k < 9; ++k) {
            m->h[k] += p[k];
            s += m->h[k] * m->h[k];
        }
        s = std::sqrt(s);
        if (s > 0) {
            for (double &v : m->h) v /= s;
        }
    }
    if (m->kind == kLevelPlane) {
        for (int k = 0; k < 3; ++k) {
            m->t[k] += p[3 + k];
            m->n[k] = m->r[6 + k];
        }
    }
    if (m->kind == kMetricPlane) {
        double n[3];
        moved_normal(m->n, p + 6, n);
        for (int k = 0; k < 3; ++k) {
            m->t[k] += p[3 + k];
            m->n[k] = n[k];
        }
    }
}

int32_t prior_count(ModelKind kind) {
    return kind == kMetricPlane ? 2 : 0;
}

void prior_residuals(const Model &m, const double *p, double *out) {
    double r[9], n[3];
    moved_rotation(m.r, p, r);
    moved_normal(m.n, p + 6, n);
    // The dome's vertical (its frame's z) in the master's frame.
    const double up[3] = {r[6], r[7], r[8]};
    double e1[3], e2[3];
    tangents_of(up, e1, e2);
    out[0] = kNormalPriorWeight * std::atan2(dot3(e1, n), dot3(up, n));
    out[1] = kNormalPriorWeight * std::atan2(dot3(e2, n), dot3(up, n));
}

}  // namespace fptz_ext
