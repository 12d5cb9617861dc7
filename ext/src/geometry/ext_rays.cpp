/*
 * Turns picture positions of the master into unit rays, and dome readings into rays and back.
 * optics_of copies the core's settings into an Optics, and the master functions then work from
 * that struct alone. master_ray takes a fisheye pixel through a polynomial in its distance from
 * the lens centre, and a fixed master's pixel through fixed_reference_position and a perspective
 * division. The dome functions share one frame: pan turns from the first axis toward the second,
 * tilt rises toward the third.
 */
#include "geometry/ext_rays.h"

#include <cmath>

#include "engine/fptz_core.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr double kDecidegToRad = kPi / 1800.0;

}  // namespace

Optics optics_of(const void *memory) {
    const fptz_core::Optics c = fptz_core::optics(memory);
    Optics o{};
    o.master_kind = c.fisheye ? kMasterFisheye : kMasterFixed;
    o.cx = c.fisheye_cx;
    o.cy = c.fisheye_cy;
    o.radius = c.fisheye_radius;
    o.c2 = c.fisheye_c2;
    o.c1 = c.fisheye_c1;
    o.c0 = c.fisheye_c0;
    o.picture_width = c.image_width;
    o.picture_height = c.image_height;
    o.lens_correction = c.lens_correction;
    o.lens_scale = c.lens_scale;
    o.lens_radius = c.lens_radius;
    // The core's reference frame, whole pixels.
    o.reference_width = c.reference_width;
    o.reference_height = c.reference_height;
    return o;
}

void fixed_reference_position(const Optics &o, double x, double y, double *rx, double *ry) {
    if (!o.lens_correction) {
        *rx = x * o.reference_width / o.picture_width;
        *ry = y * o.reference_height / o.picture_height;
        return;
    }
    // The core's correction: offsets from the picture's middle (whole
    // pixels, as the core halves the size) pre-scaled and taken into the
    // reference frame, then pushed out over a sphere of the lens radius.
    const double hw = std::floor(o.picture_width / 2);
    const double hh = std::floor(o.picture_height / 2);
    const double rw = std::floor(o.reference_width / 2);
    const double rh = std::floor(o.reference_height / 2);
    // A lens_scale of 1024 leaves the offset as it is and 512 doubles it.
    const double mx = (x - hw) * 1024 / o.lens_scale * o.reference_width / o.picture_width;
    const double my = (y - hh) * 1024 / o.lens_scale * o.reference_height / o.picture_height;
    const double r = o.lens_radius;
    const double q = r * r - mx * mx - my * my;
    if (!(q > 0) || std::fabs(mx) > std::fabs(r) || std::fabs(my) > std::fabs(r)) {
        // Outside the correction sphere the core hands the pixel on as it is.
        *rx = x;
        *ry = y;
        return;
    }
    // The factor r / w is 1 in the middle and grows outward: with r = 1000, mx = 600 and my = 0, w
    // is 800 and the offset becomes 750.
    const double w = std::sqrt(q);
    *rx = mx * r / w + rw;
    *ry = my * r / w + rh;
}

void master_ray(const Optics &o, double x, double y, double *ray) {
    if (o.master_kind == kMasterFisheye) {
        const double dx = x - o.cx;
        const double dy = y - o.cy;
        const double rho = std::sqrt(dx * dx + dy * dy) / o.radius;
        // Dividing by 100 gives decidegrees, so a polynomial value of 90000 is 900 decidegrees, a
        // right angle.
        const double elevation = ((o.c2 * rho) * rho + o.c1 * rho + o.c0) / 100 * kDecidegToRad;
        // With dx passed first and half a turn added, a pixel straight above the centre gets 2 pi,
        // which points along the first axis.
        const double azimuth = portable::atan2(dx, dy) + kPi;
        double se = 0, ce = 0, sa = 0, ca = 0;
        portable::sincos(elevation, &se, &ce);
        portable::sincos(azimuth, &sa, &ca);
        ray[0] = ce * ca;
        ray[1] = ce * sa;
        ray[2] = se;
        return;
    }
    double rx = 0;
    double ry = 0;
    fixed_reference_position(o, x, y, &rx, &ry);
    // Both axes are divided by half the width, which acts as the focal length and keeps the pixels
    // square.
    const double half = o.reference_width / 2;
    ray[0] = (rx - half) / half;
    ray[1] = (ry - std::floor(o.reference_height / 2)) / half;
    ray[2] = 1;
    normalize3(ray);
}

void master_ray_derivatives(const Optics &o, double x, double y, double *dx, double *dy) {
    constexpr double h = 0.5;
    double a[3], b[3];
    master_ray(o, x + h, y, a);
    master_ray(o, x - h, y, b);
    for (int k = 0; k < 3; ++k) dx[k] = (a[k] - b[k]) / (2 * h);
    master_ray(o, x, y + h, a);
    master_ray(o, x, y - h, b);
    for (int k = 0; k < 3; ++k) dy[k] = (a[k] - b[k]) / (2 * h);
}

void dome_ray(double pan_decideg, double tilt_decideg, double *ray) {
    const double p = pan_decideg * kDecidegToRad;
    const double t = tilt_decideg * kDecidegToRad;
    double sp = 0, cp = 0, st = 0, ct = 0;
    portable::sincos(p, &sp, &cp);
    portable::sincos(t, &st, &ct);
    ray[0] = ct * cp;
    ray[1] = ct * sp;
    ray[2] = st;
}

void dome_angles(const double *ray, double *pan_deg, double *tilt_deg) {
    double p = portable::atan2(ray[1], ray[0]) * kDegPerRad;
    if (p < 0) p += 360;
    // A tiny negative angle such as -1e-20 rounds to exactly 360 in the addition above; this
    // brings it back to 0.
    if (p >= 360) p -= 360;
    const double horizontal = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1]);
    *pan_deg = p;
    *tilt_deg = portable::atan2(ray[2], horizontal) * kDegPerRad;
}

void dome_tangents(double pan_decideg, double tilt_decideg, double *e_pan, double *e_tilt) {
    const double p = pan_decideg * kDecidegToRad;
    const double t = tilt_decideg * kDecidegToRad;
    double sp = 0, cp = 0, st = 0, ct = 0;
    portable::sincos(p, &sp, &cp);
    portable::sincos(t, &st, &ct);
    // The factor ct of the true pan derivative is left out, so the vector keeps unit length even
    // at a tilt of 90 degrees.
    e_pan[0] = -sp;
    e_pan[1] = cp;
    e_pan[2] = 0;
    e_tilt[0] = -st * cp;
    e_tilt[1] = -st * sp;
    e_tilt[2] = ct;
}

}  // namespace fptz_ext
