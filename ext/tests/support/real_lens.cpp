#include "support/real_lens.h"

#include <cmath>

#include "support/synthetic.h"

namespace ext_test {

namespace {

double projection(int family, double theta) {
    if (family == 2) return 2 * std::sin(theta / 2);
    if (family == 3) return 2 * std::tan(theta / 2);
    return theta;
}

double kannala_brandt(const RealLens &lens, double theta) {
    const double t2 = theta * theta;
    return theta * (1 + lens.kb1 * t2 + lens.kb2 * t2 * t2);
}

// The root of a growing function f on [lo, hi] at value y, by bisection.
template <typename F>
double solve_growing(F f, double y, double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (f(mid) < y) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace

double distorted_radius(const RealLens &lens, double r) {
    if (lens.kind == RealLens::Kind::sphere) return r / std::sqrt(1 + r * r);
    if (lens.kind == RealLens::Kind::division) {
        // r = d / (1 + k1 d^2): k1 r d^2 - d + r = 0, the root near r.
        if (lens.k1 == 0 || r == 0) return r;
        return (1 - std::sqrt(1 - 4 * lens.k1 * r * r)) / (2 * lens.k1 * r);
    }
    const double r2 = r * r;
    return r * (1 + lens.k1 * r2 + lens.k2 * r2 * r2 + lens.k3 * r2 * r2 * r2);
}

double ideal_radius(const RealLens &lens, double d) {
    if (lens.kind == RealLens::Kind::sphere) return d / std::sqrt(1 - d * d);
    if (lens.kind == RealLens::Kind::division) return d / (1 + lens.k1 * d * d);
    // Distortions stay within -40 .. +40 per cent: the root lies below this.
    return solve_growing([&](double r) { return distorted_radius(lens, r); }, d, 0, 1.7 * d);
}

double fisheye_rho(const RealLens &lens, double theta) {
    return projection(lens.family, kannala_brandt(lens, theta)) /
           projection(lens.family, kannala_brandt(lens, lens.half_fov));
}

double fisheye_theta(const RealLens &lens, double rho) {
    return solve_growing([&](double t) { return fisheye_rho(lens, t); }, rho, 0, lens.half_fov);
}

double distortion_at(const RealLens &lens, double d) {
    const double r = ideal_radius(lens, d);
    return (d - r) / r;
}

RealLens barrel_lens(Rng &rng, double corner_r, double corner_pct) {
    // The distortion's shape over s = r_ideal / corner's r_ideal: a1 s^2 +
    // a2 s^4 + a3 s^6, adding up to the corner's.
    const double total = corner_pct / 100;
    const double b2 = rng.uniform(-0.3, 0.3), b3 = rng.uniform(-0.1, 0.1);
    const double a1 = total / (1 + b2 + b3);
    const double rc = corner_r / (1 + total);
    RealLens lens;
    lens.kind = RealLens::Kind::brown;
    lens.k1 = a1 / (rc * rc);
    lens.k2 = b2 * a1 / std::pow(rc, 4);
    lens.k3 = b3 * a1 / std::pow(rc, 6);
    return lens;
}

RealLens division_lens(double corner_r, double corner_pct) {
    RealLens lens;
    lens.kind = RealLens::Kind::division;
    lens.k1 = corner_pct / 100 / (corner_r * corner_r);
    return lens;
}

RealLens wave_lens(Rng &rng, double corner_r) {
    const double a1 = rng.uniform(-0.10, -0.04);
    const double a2 = -a1 * rng.uniform(1.1, 1.6);
    const double rc = corner_r / (1 + a1 + a2);
    RealLens lens;
    lens.kind = RealLens::Kind::brown;
    lens.k1 = a1 / (rc * rc);
    lens.k2 = a2 / std::pow(rc, 4);
    return lens;
}

RealLens fisheye_lens(Rng &rng, int family) {
    RealLens lens;
    lens.kind = RealLens::Kind::fisheye;
    lens.family = family;
    lens.half_fov = rng.uniform(90, 100) * 3.14159265358979323846 / 180;
    // Beyond the projection's own shape (which an equidistant base would
    // put into these terms) real fisheyes' higher terms are small.
    lens.kb1 = rng.uniform(-0.01, 0.01);
    lens.kb2 = rng.uniform(-0.002, 0.002);
    return lens;
}

}  // namespace ext_test
