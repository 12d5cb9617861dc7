#include "geometry/fptz_fisheye.h"

#include <cmath>
#include <cstring>

#include "geometry/fptz_constants.h"

void fptz_fisheye_lens_angles(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t radius,
                              int32_t c2, int32_t c1, int32_t c0, double *azimuth,
                              double *elevation) {
    const int64_t dx = static_cast<int64_t>(x) - cx;
    const int64_t dy = static_cast<int64_t>(y) - cy;
    const double fdx = static_cast<double>(dx);
    const double fdy = static_cast<double>(dy);
    // Exact wherever the squared distance fits 32 bits; never overflows.
    const double s = fdx * fdx + fdy * fdy;
    const double rho = std::sqrt(s) / radius;
    *elevation = ((c2 * rho) * rho + c1 * rho + c0) / 100;
    *azimuth = std::atan2(fdx, fdy) * 10 * 180 / FPTZ_AZIMUTH_PI;
}

void fptz_fisheye_point_to_dome(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t radius,
                                int32_t c2, int32_t c1, int32_t c0, const FPTZ_FISHEYE_CALIB *block,
                                double *pan, double *tilt) {
    double azimuth = 0;
    double elevation = 0;
    fptz_fisheye_lens_angles(x, y, cx, cy, radius, c2, c1, c0, &azimuth, &elevation);
    fptz_fisheye_angles_to_dome(azimuth, elevation, block, pan, tilt);
}

void fptz_fisheye_angles_to_dome(double azimuth, double elevation, const FPTZ_FISHEYE_CALIB *block,
                                 double *pan, double *tilt) {
    // The host's copy may sit at any alignment.
    double rot[9];
    std::memcpy(rot, static_cast<const void *>(block), sizeof rot);

    if (elevation < 0) elevation = 0;
    if (elevation > 900) elevation = 900;
    double a = azimuth + 1800;
    if (a < 0) a += 3600;
    if (a > 3600) a -= 3600;

    const double az = a * FPTZ_PI / 1800;
    const double el = elevation * FPTZ_PI / 1800;
    const double ux = std::cos(el) * std::cos(az);
    const double uy = std::cos(el) * std::sin(az);
    const double uz = std::sin(el);

    const double wx = rot[0] * ux + rot[1] * uy + rot[2] * uz;
    const double wy = rot[3] * ux + rot[4] * uy + rot[5] * uz;
    double wz = rot[6] * ux + rot[7] * uy + rot[8] * uz;

    double p = std::atan2(wy, wx);
    if (p < 0) p += FPTZ_TWO_PI;
    // A matrix that is not a pure rotation can push |wz| past 1.
    if (wz > 1) wz = 1;
    if (wz < -1) wz = -1;
    *pan = p * 1800 / FPTZ_PI;
    *tilt = std::asin(wz) * 1800 / FPTZ_PI;
}
