// Real lens shapes drawn per installation, over the ranges published camera
// calibrations report, with the configuration an integrator starts from:
// a fixed master's lens correction off; a fisheye's default elevation
// polynomial with the lens circle measured from the picture.
#ifndef FPTZ_SIM_LENS_DRAW_H
#define FPTZ_SIM_LENS_DRAW_H

#include "sim_installation.h"
#include "sim_random.h"

namespace fptz_sim {

// The strongest corner distortion a scenario may ask of barrel and
// division lenses: every drawn shape's radius still grows a little past
// the picture's corners.
constexpr double kMaxCornerDistortion = 0.20;
// Orthographic lenses see less than 90 degrees off the axis: the radius
// stops growing there.
constexpr double kMaxOrthographicEdgeDeg = 86;

// A fixed lens whose shape is given instead of drawn, for tests: a
// barrel, wave or division lens seeing hfov_deg across the picture's
// width, with `corner` its radial distortion (r_distorted - r_ideal) /
// r_ideal at the picture's corners (barrel and division: negative).
struct FixedLensShape {
    LensFamily family = LensFamily::barrel;
    double hfov_deg = 95;
    double corner = -0.1;
    // Wave: its most negative distortion, reached inside the picture.
    double low = -0.04;
    // Barrel: the second coefficient against the first, a2 = -tail * a1,
    // and the third, a3 = third * a1, with a_i = k_i r_c^(2i) at the
    // corner's ideal radius r_c. Wave: a2 = -tail * a1 with tail > 0.5.
    double tail = 0.2, third = 0;
    double tangential_p1 = 0, tangential_p2 = 0;
    double centre_du = 0, centre_dv = 0;  // distortion centre from the principal point, pixels
};

// A fisheye whose curve is given instead of drawn, for tests.
struct FisheyeLensShape {
    FisheyeProjection projection = FisheyeProjection::equisolid;
    double edge_deg = 90;  // off the axis at the circle's rim
    double k1 = 0, k2 = 0;
    double radius = 980;                  // the circle's radius, pixels
    double centre_du = 0, centre_dv = 0;  // the lens centre from the picture's middle
    double seen_du = 0, seen_dv = 0;      // the configured centre from the lens centre
};

// Gives a fixed installation's master the lens (keeping its principal
// point) and the host a configuration with the lens correction off.
void give_fixed_lens(const FixedLensShape &shape, Installation *in);
// Gives a fisheye installation's master the lens and the host the default
// polynomial with the circle as measured.
void give_fisheye_lens(const FisheyeLensShape &shape, Installation *in);

// Draws the shape for the scenario's family (a mixture picks one) and
// gives it to the installation; always the same number of draws.
void draw_real_lens(const Scenario &s, Installation *in, Rng &rng);

}  // namespace fptz_sim

#endif
