// The pinhole model point by point, inlined where a locate converts its
// points, so that nothing stands between the points and the model.
#ifndef FPTZ_PINHOLE_POINTS_H
#define FPTZ_PINHOLE_POINTS_H

#include <cmath>
#include <cstdint>

#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"
#include "geometry/fptz_fixed.h"

namespace fptz {
namespace pinhole {

inline double clamp_unit(double v) {
    if (v > 1) return 1;
    if (v < -1) return -1;
    return v;
}

// Into [0, 3600]: negative pans are lifted by whole turns until they reach
// 0 or more, pans above 3600 lowered until they reach 3600 or less.
inline int32_t wrap_pan(int32_t pan) {
    if (pan < 0) {
        pan %= 3600;
        if (pan < 0) pan += 3600;
    }
    if (pan > 3600) pan = (pan - 1) % 3600 + 1;
    return pan;
}

// N points stage by stage: each point's math-library calls depend on each
// other, those of different points do not, so the processor overlaps them.
// Every point gets the same operations.
template <int N>
inline void points_to_dome(const FPTZ_FIXED_CALIB &b, const int32_t *points, int32_t *results) {
    double alpha[N];
    double gamma[N];
    double delta[N];
    for (int i = 0; i < N; ++i) {
        const double x = points[2 * i];
        const double y = points[2 * i + 1];
        alpha[i] = std::atan((x - b.center_x) / (b.focal_x / 10.0));
        gamma[i] = std::atan((y - b.center_y) / (b.focal_y / 10.0));
    }
    const double beta = (b.tilt_offset / 10.0) * FPTZ_PI / 180;
    for (int i = 0; i < N; ++i) delta[i] = std::atan(std::tan(gamma[i]) * std::cos(alpha[i]));
    for (int i = 0; i < N; ++i) {
        const double a = alpha[i];
        const double d = delta[i];
        const double theta =
            std::atan2(std::sin(a) * std::cos(d),
                       std::cos(d) * std::cos(beta) * std::cos(a) - std::sin(d) * std::sin(beta));
        int32_t pan = fptz::trunc_to_int32(((theta * 180 / FPTZ_PI) + b.pan_offset / 10.0) * 10);

        const double phi = std::asin(
            clamp_unit(std::cos(d) * std::sin(beta) * std::cos(a) + std::sin(d) * std::cos(beta)));
        int32_t tilt = fptz::trunc_to_int32(phi * 180 / FPTZ_PI * 10);

        pan = wrap_pan(pan);
        if (tilt < -20) tilt = -20;
        if (tilt > 900) tilt = 900;
        results[2 * i] = pan;
        results[2 * i + 1] = tilt;
    }
}

}  // namespace pinhole
}  // namespace fptz

#endif
