// Lens shapes the library does not model: a fixed lens's radial (and
// decentring) distortion of the pinhole picture, and a fisheye's
// projection from the angle off its axis to the distance from its centre.
#ifndef FPTZ_SIM_LENS_MODELS_H
#define FPTZ_SIM_LENS_MODELS_H

namespace fptz_sim {

// The distortion of a fixed lens, about its own centre, in normalised
// units (pixels over the focal length). Polynomial (Brown-Conrady):
//   x_d = x (1 + k1 r^2 + k2 r^4 + k3 r^6) + 2 p1 x y + p2 (r^2 + 2 x^2)
//   y_d = y (1 + k1 r^2 + k2 r^4 + k3 r^6) + p1 (r^2 + 2 y^2) + 2 p2 x y
// Division: r_u = r_d / (1 + lambda r_d^2).
struct FixedDistortion {
    enum class Model { none, polynomial, division };
    Model model = Model::none;
    double k1 = 0, k2 = 0, k3 = 0;
    double p1 = 0, p2 = 0;
    double lambda = 0;
    double centre_u = 0, centre_v = 0;  // pixels
    // Beyond this ideal radius the lens shows nothing of the picture (and
    // the polynomial may fold back): points there are not seen.
    double max_ideal_radius = 0;

    // The distorted point of an ideal one, both relative to the centre;
    // false beyond max_ideal_radius.
    bool distort(double x, double y, double *xd, double *yd) const;
    // The ideal point of a distorted one; false beyond max_ideal_radius or
    // where the inversion does not converge.
    bool undistort(double xd, double yd, double *x, double *y) const;
    // The radial part alone: the distorted radius of an ideal one.
    double distorted_radius(double r) const;
};

enum class FisheyeProjection { polynomial, equidistant, equisolid, stereographic, orthographic };

// A fisheye's picture radius against the angle theta off its axis:
//   r = focal * P(theta) * (1 + k1 theta^2 + k2 theta^4)
// with P the projection (theta, 2 sin(theta/2), 2 tan(theta/2),
// sin(theta)); for the equidistant one that is the Kannala-Brandt form
// r = f (theta + k1 theta^3 + k2 theta^5). `polynomial` is the library's
// own elevation polynomial, which FisheyeLens carries itself.
struct FisheyeCurve {
    FisheyeProjection projection = FisheyeProjection::polynomial;
    double focal = 0;  // pixels
    double k1 = 0, k2 = 0;
    double max_theta = 0;  // radians: the lens circle's rim

    double radius_at(double theta) const;
    // The angle at picture radius r, for r up to radius_at(max_theta).
    double angle_at(double r) const;
};

// The projection alone, P(theta).
double projection_base(FisheyeProjection p, double theta);

}  // namespace fptz_sim

#endif
