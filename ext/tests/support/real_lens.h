// Lenses the library does not model, for the tests: a fixed master's
// Brown-Conrady radial polynomial (barrel and wave-shaped) and division
// model, and fisheyes of the equidistant, equisolid and stereographic
// projections with Kannala-Brandt higher terms over 180-200 degree fields
// of view, drawn over the ranges published calibrations report. Written
// from the lens formulas alone; they share nothing with the library.
#ifndef QZFPTZ_EXT_TEST_REAL_LENS_H
#define QZFPTZ_EXT_TEST_REAL_LENS_H

#include <cstdint>

namespace ext_test {

class Rng;

struct RealLens {
    enum class Kind { library, brown, division, sphere, fisheye };
    Kind kind = Kind::library;
    // brown: r_d = r_u (1 + k1 r_u^2 + k2 r_u^4 + k3 r_u^6); division:
    // r_u = r_d / (1 + k1 r_d^2); sphere: r_d = sin(atan(r_u)), the picture
    // of a sphere seen straight on; radii in focal lengths.
    double k1 = 0, k2 = 0, k3 = 0;
    // fisheye: rho = P(theta_d) / P(theta_d(half_fov)), theta_d = theta (1 +
    // kb1 theta^2 + kb2 theta^4), P the projection (1 equidistant theta, 2
    // equisolid 2 sin(theta / 2), 3 stereographic 2 tan(theta / 2)).
    int family = 1;
    double kb1 = 0, kb2 = 0;
    double half_fov = 1.6;  // radians, at the circle's edge
};

// Distorted radius of an ideal one and back (fixed master, focal lengths).
double distorted_radius(const RealLens &lens, double r_ideal);
double ideal_radius(const RealLens &lens, double r_distorted);

// The share of the circle's radius at an angle off the axis and back.
double fisheye_rho(const RealLens &lens, double theta);
double fisheye_theta(const RealLens &lens, double rho);

// (r_distorted - r_ideal) / r_ideal at a distorted radius.
double distortion_at(const RealLens &lens, double r_distorted);

// Barrel lenses of Brown-Conrady with k1..k3 whose distortion at the corner
// (at distorted radius corner_r) is corner_pct per cent, or of the
// division model; wave-shaped (moustache) lenses, barrel in the middle and
// pincushion towards the corner.
RealLens barrel_lens(Rng &rng, double corner_r, double corner_pct);
RealLens division_lens(double corner_r, double corner_pct);
RealLens wave_lens(Rng &rng, double corner_r);
RealLens fisheye_lens(Rng &rng, int family);

}  // namespace ext_test

#endif
