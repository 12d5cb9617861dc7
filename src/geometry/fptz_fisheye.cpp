#include "geometry/fptz_fisheye.h"

#include <cmath>
#include <cstring>

#include "geometry/fptz_constants.h"

namespace {

// The steps of one point, inlined wherever they are used: a call between
// them would stand in the chain of each point's dependent values.
#if defined(__GNUC__) || defined(__clang__)
#define FPTZ_STEP inline __attribute__((always_inline))
#else
#define FPTZ_STEP inline
#endif

// The unit ray of an (azimuth, elevation) pair after the clamps.
struct Ray {
    double ux, uy, uz;
};

FPTZ_STEP Ray unit_ray(double azimuth, double elevation) {
    if (elevation < 0) elevation = 0;
    if (elevation > 900) elevation = 900;
    double a = azimuth + 1800;
    if (a < 0) a += 3600;
    if (a > 3600) a -= 3600;

    const double az = a * FPTZ_PI / 1800;
    const double el = elevation * FPTZ_PI / 1800;
    return Ray{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
}

FPTZ_STEP void ray_to_dome(const double *rot, const Ray &u, double *pan, double *tilt) {
    const double wx = rot[0] * u.ux + rot[1] * u.uy + rot[2] * u.uz;
    const double wy = rot[3] * u.ux + rot[4] * u.uy + rot[5] * u.uz;
    double wz = rot[6] * u.ux + rot[7] * u.uy + rot[8] * u.uz;

    double p = std::atan2(wy, wx);
    if (p < 0) p += FPTZ_TWO_PI;
    // A matrix that is not a pure rotation can push |wz| past 1.
    if (wz > 1) wz = 1;
    if (wz < -1) wz = -1;
    *pan = p * 1800 / FPTZ_PI;
    *tilt = std::asin(wz) * 1800 / FPTZ_PI;
}

}  // namespace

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

namespace {

// N points stage by stage: each point's math-library calls depend on each
// other, those of different points do not, so the processor overlaps them.
// Every point gets the same operations.
template <int N>
void points_to_dome(const int32_t *xy, int32_t cx, int32_t cy, int32_t radius, int32_t c2,
                    int32_t c1, int32_t c0, const double *rot, double *pan, double *tilt) {
    double azimuth[N];
    double elevation[N];
    Ray ray[N];
    for (int i = 0; i < N; ++i) {
        fptz_fisheye_lens_angles(xy[2 * i], xy[2 * i + 1], cx, cy, radius, c2, c1, c0, &azimuth[i],
                                 &elevation[i]);
    }
    for (int i = 0; i < N; ++i) ray[i] = unit_ray(azimuth[i], elevation[i]);
    for (int i = 0; i < N; ++i) ray_to_dome(rot, ray[i], &pan[i], &tilt[i]);
}

}  // namespace

void fptz_fisheye_points_to_dome(int32_t count, const int32_t *xy, int32_t cx, int32_t cy,
                                 int32_t radius, int32_t c2, int32_t c1, int32_t c0,
                                 const FPTZ_FISHEYE_CALIB *block, double *pan, double *tilt) {
    // The counts locate and the extent use, each with its loops unrolled;
    // a single point goes the shortest way.
    if (count == 1) {
        fptz_fisheye_point_to_dome(xy[0], xy[1], cx, cy, radius, c2, c1, c0, block, pan, tilt);
        return;
    }
    // The host's copy may sit at any alignment.
    double rot[9];
    std::memcpy(rot, static_cast<const void *>(block), sizeof rot);
    if (count == 5) return points_to_dome<5>(xy, cx, cy, radius, c2, c1, c0, rot, pan, tilt);
    if (count == 4) return points_to_dome<4>(xy, cx, cy, radius, c2, c1, c0, rot, pan, tilt);
    for (int32_t i = 0; i < count; ++i) {
        points_to_dome<1>(xy + 2 * i, cx, cy, radius, c2, c1, c0, rot, pan + i, tilt + i);
    }
}

void fptz_fisheye_angles_to_dome(double azimuth, double elevation, const FPTZ_FISHEYE_CALIB *block,
                                 double *pan, double *tilt) {
    double rot[9];
    std::memcpy(rot, static_cast<const void *>(block), sizeof rot);
    ray_to_dome(rot, unit_ray(azimuth, elevation), pan, tilt);
}
