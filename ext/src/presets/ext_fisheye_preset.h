// The core's fisheye elevation polynomial closest to a named projection:
// elevation (c2 rho^2 + c1 rho + c0) / 100 decidegrees, rho the distance
// from the circle's centre over its radius, against 90 degrees minus the
// projection's angle off the axis, the circle's edge at half the field of
// view. "Closest" is the smallest worst angle over the circle, as the core
// evaluates the polynomial (its elevation held to 0..900 decidegrees).
#ifndef QZFPTZ_EXT_FISHEYE_PRESET_H
#define QZFPTZ_EXT_FISHEYE_PRESET_H

#include <cstdint>

namespace fptz_ext {

struct FisheyeCurve {
    int32_t c2, c1, c0;
    double residual_deg;  // worst angle from the projection over rho in [0, 1]
};

// Whether the projection (QZFPTZ_EXT_PROJECTION_*) is known and fov_deg lies
// in its range.
bool fisheye_preset_valid(int32_t projection, double fov_deg);

// The projection's angle off the axis at rho, radians (arguments valid).
double projection_angle(int32_t projection, double half_fov_rad, double rho);

// The closest integer coefficients; arguments valid.
FisheyeCurve fisheye_curve_for(int32_t projection, double fov_deg);

// The worst angle, degrees, between the core's rays of (c2, c1, c0) and the
// projection's, over the sample grid of rho the fit uses.
double fisheye_curve_residual(int32_t projection, double fov_deg, int32_t c2, int32_t c1,
                              int32_t c0);

}  // namespace fptz_ext

#endif
