/*
 * Maps ideal points to distorted ones and back for fixed lenses, and off-axis angles to picture
 * radii and back for fisheyes. The polynomial distortion and the fisheye curve are inverted
 * numerically, the division model in closed form. Both directions of a fixed lens apply the same
 * limit on the ideal radius, so a point that one accepts the other does too, up to rounding.
 */
#include "sim_lens_models.h"

#include <cmath>

namespace fptz_sim {

namespace {

constexpr int kNewtonSteps = 60;
constexpr int kBisectionSteps = 100;

double radial_factor(const FixedDistortion &d, double r2) {
    return 1 + r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
}

void polynomial(const FixedDistortion &d, double x, double y, double *xd, double *yd) {
    const double r2 = x * x + y * y;
    const double g = radial_factor(d, r2);
    *xd = x * g + 2 * d.p1 * x * y + d.p2 * (r2 + 2 * x * x);
    *yd = y * g + d.p1 * (r2 + 2 * y * y) + 2 * d.p2 * x * y;
}

// Newton's method on both coordinates, from the distorted point itself.
bool invert_polynomial(const FixedDistortion &d, double xd, double yd, double *x, double *y) {
    double a = xd, b = yd;
    for (int i = 0; i < kNewtonSteps; ++i) {
        double fa = 0, fb = 0;
        polynomial(d, a, b, &fa, &fb);
        fa -= xd;
        fb -= yd;
        const double r2 = a * a + b * b;
        const double g = radial_factor(d, r2);
        // d(g)/dx = h x, d(g)/dy = h y.
        const double h = 2 * d.k1 + r2 * (4 * d.k2 + r2 * 6 * d.k3);
        // The four entries are the partial derivatives of polynomial(), with the tangential terms
        // included. A term added there needs its derivative here, or the steps stop converging
        // quickly.
        const double jxx = g + h * a * a + 2 * d.p1 * b + 6 * d.p2 * a;
        const double jxy = h * a * b + 2 * d.p1 * a + 2 * d.p2 * b;
        const double jyx = h * a * b + 2 * d.p1 * a + 2 * d.p2 * b;
        const double jyy = g + h * b * b + 6 * d.p1 * b + 2 * d.p2 * a;
        const double det = jxx * jyy - jxy * jyx;
        // Written as a negated comparison so that a NaN determinant also ends the search.
        if (!(std::fabs(det) > 1e-12)) return false;
        const double da = (jyy * fa - jxy * fb) / det;
        const double db = (jxx * fb - jyx * fa) / det;
        a -= da;
        b -= db;
        if (std::fabs(da) + std::fabs(db) < 1e-15) break;
    }
    double ca = 0, cb = 0;
    polynomial(d, a, b, &ca, &cb);
    // Acceptance rests on this residual, not on how the loop ended: running out of steps is fine
    // if the point maps back within 1e-12. The outputs are written only after it.
    if (!(std::hypot(ca - xd, cb - yd) < 1e-12)) return false;
    *x = a;
    *y = b;
    return true;
}

}  // namespace

double FixedDistortion::distorted_radius(double r) const {
    switch (model) {
        case Model::none:
            return r;
        case Model::polynomial:
            return r * radial_factor(*this, r * r);
        // With lambda = -0.1 and r = 1 this gives 2 / (1 + sqrt(1.4)), about 0.916, and undistort
        // returns 0.916 / (1 - 0.084) = 1. Nothing is divided by lambda, so lambda = 0 simply
        // yields r.
        case Model::division:
            // The root of lambda r r_d^2 - r_d + r = 0 that is r at lambda = 0.
            return 2 * r / (1 + std::sqrt(1 - 4 * lambda * r * r));
    }
    return r;
}

bool FixedDistortion::distort(double x, double y, double *xd, double *yd) const {
    const double r = std::hypot(x, y);
    // The limit starts at 0, so a model set without it shows nothing but the distortion centre.
    if (model != Model::none && r > max_ideal_radius) return false;
    if (model == Model::polynomial) {
        polynomial(*this, x, y, xd, yd);
        return true;
    }
    const double s = r > 0 ? distorted_radius(r) / r : 1.0;
    *xd = x * s;
    *yd = y * s;
    return true;
}

bool FixedDistortion::undistort(double xd, double yd, double *x, double *y) const {
    switch (model) {
        case Model::none:
            *x = xd;
            *y = yd;
            return true;
        case Model::polynomial:
            if (!invert_polynomial(*this, xd, yd, x, y)) return false;
            break;
        case Model::division: {
            const double q = 1 + lambda * (xd * xd + yd * yd);
            // For negative lambda the ideal radius runs to infinity as q falls to 0: lambda =
            // -0.25 puts that at a distorted radius of 2.
            if (!(q > 0)) return false;
            *x = xd / q;
            *y = yd / q;
            break;
        }
    }
    // Newton may settle on a root past the fold of the polynomial; the limit rejects it. By now *x
    // and *y are already written, even when the result is false.
    return std::hypot(*x, *y) <= max_ideal_radius;
}

double projection_base(FisheyeProjection p, double theta) {
    switch (p) {
        case FisheyeProjection::polynomial:
        case FisheyeProjection::equidistant:
            return theta;
        case FisheyeProjection::equisolid:
            return 2 * std::sin(0.5 * theta);
        case FisheyeProjection::stereographic:
            return 2 * std::tan(0.5 * theta);
        case FisheyeProjection::orthographic:
            return std::sin(theta);
    }
    return theta;
}

// The result is proportional to focal, which lets give_fisheye_lens evaluate the rim with focal 1
// and divide the wanted radius by it.
double FisheyeCurve::radius_at(double theta) const {
    const double t2 = theta * theta;
    return focal * projection_base(projection, theta) * (1 + t2 * (k1 + t2 * k2));
}

// A radius beyond the rim gives max_theta and no error, so MasterCamera::ray checks the rim first.
double FisheyeCurve::angle_at(double r) const {
    // The radius grows with the angle up to the rim for every drawn lens.
    double lo = 0, hi = max_theta;
    for (int i = 0; i < kBisectionSteps; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (radius_at(mid) < r) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace fptz_sim
