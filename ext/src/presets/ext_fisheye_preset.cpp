#include "presets/ext_fisheye_preset.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

// Samples of rho across [0, 1]: fine enough that the worst angle between
// them is within a thousandth of a degree of the true worst.
constexpr int kSamples = 1024;
constexpr int kRemezRounds = 60;
// The core's polynomial is in 0.01 decidegree: 1000 units a degree.
constexpr double kUnitsPerDeg = 1000.0;

double rho_at(int i) {
    return static_cast<double>(i) / kSamples;
}

double asin_of(double s) {
    return portable::atan2(s, std::sqrt((1 - s) * (1 + s)));
}

// The projection's elevation in polynomial units, held where the core
// holds its own (a lens wider than 180 degrees puts the edge below 0).
double target_units(int32_t projection, double half_fov, double rho) {
    const double e = 90.0 - projection_angle(projection, half_fov, rho) * kDegPerRad;
    const double units = e * kUnitsPerDeg;
    return units < 0 ? 0 : units;
}

double poly(const double *c, double rho) {
    return (c[2] * rho) * rho + c[1] * rho + c[0];
}

// The elevation the core computes from integer coefficients, in degrees.
double core_elevation_deg(int32_t c2, int32_t c1, int32_t c0, double rho) {
    double e = ((c2 * rho) * rho + c1 * rho + c0) / 100;  // decidegrees, as the core
    if (e < 0) e = 0;
    if (e > 900) e = 900;
    return e / 10;
}

// Solves the 4x4 system a x = b by Gaussian elimination with partial
// pivoting; false when it is singular.
bool solve4(double a[4][4], double *b, double *x) {
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        if (!(std::fabs(a[pivot][col]) > 0)) return false;
        if (pivot != col) {
            for (int k = 0; k < 4; ++k) {
                const double t = a[col][k];
                a[col][k] = a[pivot][k];
                a[pivot][k] = t;
            }
            const double t = b[col];
            b[col] = b[pivot];
            b[pivot] = t;
        }
        for (int r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    for (int r = 3; r >= 0; --r) {
        double v = b[r];
        for (int k = r + 1; k < 4; ++k) v -= a[r][k] * x[k];
        x[r] = v / a[r][r];
    }
    return true;
}

// The quadratic of smallest worst error on the samples (Remez exchange
// with one point a round), in polynomial units.
void minimax_quadratic(const double *target, double *c) {
    int ref[4] = {0, kSamples / 4, (3 * kSamples) / 4, kSamples};
    c[0] = target[0];
    c[1] = target[kSamples] - target[0];
    c[2] = 0;
    for (int round = 0; round < kRemezRounds; ++round) {
        double a[4][4], b[4], x[4];
        for (int k = 0; k < 4; ++k) {
            const double rho = rho_at(ref[k]);
            a[k][0] = 1;
            a[k][1] = rho;
            a[k][2] = rho * rho;
            a[k][3] = k % 2 == 0 ? 1 : -1;
            b[k] = target[ref[k]];
        }
        if (!solve4(a, b, x)) return;
        c[0] = x[0];
        c[1] = x[1];
        c[2] = x[2];
        const double level = std::fabs(x[3]);
        int worst = 0;
        double worst_error = 0;
        for (int i = 0; i <= kSamples; ++i) {
            const double e = target[i] - poly(c, rho_at(i));
            if (std::fabs(e) > std::fabs(worst_error)) {
                worst = i;
                worst_error = e;
            }
        }
        if (std::fabs(worst_error) <= level * (1 + 1e-12) + 1e-9) return;
        // Put the worst point into the reference, keeping the signs of the
        // errors alternating along it.
        const auto sign_at = [&](int i) { return target[i] - poly(c, rho_at(i)) >= 0; };
        const bool s = worst_error >= 0;
        if (worst < ref[0]) {
            if (sign_at(ref[0]) == s) {
                ref[0] = worst;
            } else {
                for (int k = 3; k > 0; --k) ref[k] = ref[k - 1];
                ref[0] = worst;
            }
        } else if (worst > ref[3]) {
            if (sign_at(ref[3]) == s) {
                ref[3] = worst;
            } else {
                for (int k = 0; k < 3; ++k) ref[k] = ref[k + 1];
                ref[3] = worst;
            }
        } else {
            for (int k = 0; k < 3; ++k) {
                if (worst == ref[k] || worst == ref[k + 1]) return;
                if (worst > ref[k] && worst < ref[k + 1]) {
                    if (sign_at(ref[k]) == s) {
                        ref[k] = worst;
                    } else {
                        ref[k + 1] = worst;
                    }
                    break;
                }
            }
        }
    }
}

int32_t nearest_int(double v) {
    return static_cast<int32_t>(std::floor(v + 0.5));
}

}  // namespace

bool fisheye_preset_valid(int32_t projection, double fov_deg) {
    if (!std::isfinite(fov_deg) || !(fov_deg > 0)) return false;
    switch (projection) {
        case QZFPTZ_EXT_PROJECTION_EQUIDISTANT:
        case QZFPTZ_EXT_PROJECTION_EQUISOLID:
            return fov_deg <= 360;
        case QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC:
            return fov_deg < 360;
        case QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC:
            return fov_deg <= 180;
        default:
            return false;
    }
}

double projection_angle(int32_t projection, double half_fov, double rho) {
    switch (projection) {
        case QZFPTZ_EXT_PROJECTION_EQUISOLID:
            return 2 * asin_of(rho * portable::sin(half_fov / 2));
        case QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC:
            return 2 * portable::atan(rho * portable::tan(half_fov / 2));
        case QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC:
            return asin_of(rho * portable::sin(half_fov));
        default:
            return rho * half_fov;
    }
}

double fisheye_curve_residual(int32_t projection, double fov_deg, int32_t c2, int32_t c1,
                              int32_t c0) {
    const double half = 0.5 * fov_deg / kDegPerRad;
    double worst = 0;
    for (int i = 0; i <= kSamples; ++i) {
        const double rho = rho_at(i);
        const double truth = 90.0 - projection_angle(projection, half, rho) * kDegPerRad;
        const double e = std::fabs(core_elevation_deg(c2, c1, c0, rho) - truth);
        if (e > worst) worst = e;
    }
    return worst;
}

FisheyeCurve fisheye_curve_for(int32_t projection, double fov_deg) {
    const double half = 0.5 * fov_deg / kDegPerRad;
    double target[kSamples + 1];
    for (int i = 0; i <= kSamples; ++i) target[i] = target_units(projection, half, rho_at(i));
    double c[3];
    minimax_quadratic(target, c);
    // The integers around the real-valued optimum, judged as the core
    // evaluates them.
    FisheyeCurve best{nearest_int(c[2]), nearest_int(c[1]), nearest_int(c[0]), 0};
    best.residual_deg = fisheye_curve_residual(projection, fov_deg, best.c2, best.c1, best.c0);
    const FisheyeCurve centre = best;
    for (int d2 = -1; d2 <= 1; ++d2) {
        for (int d1 = -1; d1 <= 1; ++d1) {
            for (int d0 = -1; d0 <= 1; ++d0) {
                const FisheyeCurve t{centre.c2 + d2, centre.c1 + d1, centre.c0 + d0, 0};
                const double r = fisheye_curve_residual(projection, fov_deg, t.c2, t.c1, t.c0);
                if (r < best.residual_deg) {
                    best = t;
                    best.residual_deg = r;
                }
            }
        }
    }
    return best;
}

}  // namespace fptz_ext
