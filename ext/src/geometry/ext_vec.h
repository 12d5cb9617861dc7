// Three-vectors and 3x3 row-major matrices in plain arrays: the handful of
// operations the extension's geometry is written in.
#ifndef QZFPTZ_EXT_VEC_H
#define QZFPTZ_EXT_VEC_H

#include <cmath>

#include "geometry/ext_math.h"

namespace fptz_ext {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;

inline double dot3(const double *a, const double *b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void cross3(const double *a, const double *b, double *out) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline double norm3(const double *a) {
    return std::sqrt(dot3(a, a));
}

// False (a left as it is) for a vector of no length.
inline bool normalize3(double *a) {
    const double n = norm3(a);
    if (!(n > 0) || !std::isfinite(n)) return false;
    a[0] /= n;
    a[1] /= n;
    a[2] /= n;
    return true;
}

// out = m * v; out may alias v.
inline void mat_vec3(const double *m, const double *v, double *out) {
    const double x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const double y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const double z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = m^T * v; out may alias v.
inline void mat_t_vec3(const double *m, const double *v, double *out) {
    const double x = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
    const double y = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
    const double z = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// out = a * b; out must not alias a or b.
inline void mat_mul3(const double *a, const double *b, double *out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
}

inline double det3(const double *m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Rotation exp([w]x) by Rodrigues' formula.
inline void rotation_from_vector(const double *w, double *r) {
    const double theta = norm3(w);
    double k[3] = {0, 0, 0};
    if (theta > 0) {
        k[0] = w[0] / theta;
        k[1] = w[1] / theta;
        k[2] = w[2] / theta;
    }
    double s = 0, c = 0;
    portable::sincos(theta, &s, &c);
    const double t = 1 - c;
    r[0] = c + t * k[0] * k[0];
    r[1] = t * k[0] * k[1] - s * k[2];
    r[2] = t * k[0] * k[2] + s * k[1];
    r[3] = t * k[1] * k[0] + s * k[2];
    r[4] = c + t * k[1] * k[1];
    r[5] = t * k[1] * k[2] - s * k[0];
    r[6] = t * k[2] * k[0] - s * k[1];
    r[7] = t * k[2] * k[1] + s * k[0];
    r[8] = c + t * k[2] * k[2];
}

// Angle in degrees between two vectors of any length (0 when either has
// none).
inline double angle_deg(const double *a, const double *b) {
    double c[3];
    cross3(a, b, c);
    return portable::atan2(norm3(c), dot3(a, b)) * kDegPerRad;
}

}  // namespace fptz_ext

#endif
