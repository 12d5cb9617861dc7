// Fisheye lens model and the rotation of a master ray into the dome's frame.
#ifndef FPTZ_FISHEYE_H
#define FPTZ_FISHEYE_H

#include <cstdint>

// Nine doubles, row-major: dome ray = rot * master ray.
struct FPTZ_FISHEYE_CALIB {
    double rot[9];
};
static_assert(sizeof(FPTZ_FISHEYE_CALIB) == 72, "fisheye block is 72 bytes");

// Azimuth (decidegrees, with the 3.14 scale) and elevation (decidegrees,
// unclamped) of a master pixel by the lens polynomial.
void fptz_fisheye_lens_angles(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t radius,
                              int32_t c2, int32_t c1, int32_t c0, double *azimuth,
                              double *elevation);

void fptz_fisheye_point_to_dome(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t radius,
                                int32_t c2, int32_t c1, int32_t c0, const FPTZ_FISHEYE_CALIB *block,
                                double *pan, double *tilt);

// The same for count <= FPTZ_FISHEYE_BATCH pixels (xy: x, y pairs), with
// the same bits for each; the points' calls are interleaved.
constexpr int32_t FPTZ_FISHEYE_BATCH = 5;
void fptz_fisheye_points_to_dome(int32_t count, const int32_t *xy, int32_t cx, int32_t cy,
                                 int32_t radius, int32_t c2, int32_t c1, int32_t c0,
                                 const FPTZ_FISHEYE_CALIB *block, double *pan, double *tilt);

void fptz_fisheye_angles_to_dome(double azimuth, double elevation, const FPTZ_FISHEYE_CALIB *block,
                                 double *pan, double *tilt);

#endif
