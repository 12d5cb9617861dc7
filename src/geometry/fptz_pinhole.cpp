#include <cmath>
#include <cstring>

#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"
#include "geometry/fptz_fixed.h"

namespace {

double clamp_unit(double v) {
    if (v > 1) return 1;
    if (v < -1) return -1;
    return v;
}

// Into [0, 3600]: negative pans are lifted by whole turns until they reach
// 0 or more, pans above 3600 lowered until they reach 3600 or less.
int32_t wrap_pan(int32_t pan) {
    if (pan < 0) {
        pan %= 3600;
        if (pan < 0) pan += 3600;
    }
    if (pan > 3600) pan = (pan - 1) % 3600 + 1;
    return pan;
}

}  // namespace

int32_t fptz_fixed_point_to_dome(const FPTZ_FIXED_CALIB *block, const int32_t *point,
                                 int32_t *result) {
    FPTZ_FIXED_CALIB b;
    std::memcpy(&b, static_cast<const void *>(block), sizeof b);
    const double x = point[0];
    const double y = point[1];

    const double alpha = std::atan((x - b.center_x) / (b.focal_x / 10.0));
    const double gamma = std::atan((y - b.center_y) / (b.focal_y / 10.0));
    const double beta = (b.tilt_offset / 10.0) * FPTZ_PI / 180;
    const double delta = std::atan(std::tan(gamma) * std::cos(alpha));

    const double theta = std::atan2(
        std::sin(alpha) * std::cos(delta),
        std::cos(delta) * std::cos(beta) * std::cos(alpha) - std::sin(delta) * std::sin(beta));
    int32_t pan = fptz::trunc_to_int32(((theta * 180 / FPTZ_PI) + b.pan_offset / 10.0) * 10);

    const double phi = std::asin(clamp_unit(std::cos(delta) * std::sin(beta) * std::cos(alpha) +
                                            std::sin(delta) * std::cos(beta)));
    int32_t tilt = fptz::trunc_to_int32(phi * 180 / FPTZ_PI * 10);

    pan = wrap_pan(pan);
    if (tilt < -20) tilt = -20;
    if (tilt > 900) tilt = 900;
    result[0] = pan;
    result[1] = tilt;
    return 1;
}
