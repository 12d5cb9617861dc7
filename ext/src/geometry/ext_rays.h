// Rays of the extension's models: the master's ray of a picture position
// (fisheye lens model or lens-corrected reference-frame pixel, in double
// precision) and the dome's ray of a pan/tilt reading.
#ifndef QZFPTZ_EXT_RAYS_H
#define QZFPTZ_EXT_RAYS_H

#include <cstdint>

namespace fptz_ext {

constexpr int32_t kMasterFisheye = 1;
constexpr int32_t kMasterFixed = 2;

// What the master's rays depend on, read once from the instance.
struct Optics {
    int32_t master_kind;  // kMasterFisheye or kMasterFixed
    // Fisheye: lens centre and radius in pixels, elevation polynomial in
    // 0.01 decidegree.
    double cx, cy, radius, c2, c1, c0;
    // Fixed: the instance's picture size, the lens correction (when on) and
    // the reference frame's height.
    double picture_width, picture_height;
    bool lens_correction;
    double lens_scale, lens_radius;
    double reference_width, reference_height;
};

// Reads the optics of an instance whose configuration has been checked.
Optics optics_of(const void *memory);

// A norm-unit position on a picture of `size` pixels, in pixels, without
// the core's truncation.
inline double norm_to_pixels_exact(double v, int32_t size) {
    return v * size / 8192.0;
}

// The master's ray of a pixel position: a unit vector.
void master_ray(const Optics &o, double x, double y, double *ray);

// How the master's ray of a pixel position moves per pixel in x and in y
// (central differences of master_ray over half a pixel).
void master_ray_derivatives(const Optics &o, double x, double y, double *dx, double *dy);

// The fixed master's lens-corrected reference-frame position of a pixel:
// the core's conversion carried out in double precision.
void fixed_reference_position(const Optics &o, double x, double y, double *rx, double *ry);

// Dome ray of a reading in decidegrees.
void dome_ray(double pan_decideg, double tilt_decideg, double *ray);

// Pan in [0, 360) and tilt in degrees of a dome ray of any length.
void dome_angles(const double *ray, double *pan_deg, double *tilt_deg);

// Unit tangents at a reading's ray along increasing pan and tilt.
void dome_tangents(double pan_decideg, double tilt_decideg, double *e_pan, double *e_tilt);

}  // namespace fptz_ext

#endif
