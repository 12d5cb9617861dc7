#include "sim_lens_draw.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fptz_sim {

namespace {

constexpr int kBisectionSteps = 100;
// Points a little beyond the picture's farthest corner are still mapped,
// so the decentring terms never cut the picture's rim.
constexpr double kBeyondCorner = 1.005;

// Radial distortion a1 rho^2 + a2 rho^4 + a3 rho^6, with rho the ideal
// radius over the corner's.
struct CornerShape {
    double a1 = 0, a2 = 0, a3 = 0;
    double at(double rho) const {
        const double q = rho * rho;
        return q * (a1 + q * (a2 + q * a3));
    }
};

// The rho whose distorted image lies at `target` (in corner-ideal units).
double rho_of(const CornerShape &c, double target) {
    double lo = 0, hi = 1;
    for (int i = 0; i < kBisectionSteps; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid * (1 + c.at(mid)) < target) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// The ideal radius whose distorted one is rd, or where the radial map
// stops growing if that comes first (the drawn ranges keep it beyond
// the picture).
double ideal_radius(const FixedDistortion &d, double rd) {
    constexpr double kStep = 1.0 / 256;
    double lo = 0, hi = kStep;
    while (d.distorted_radius(hi) < rd && d.distorted_radius(hi + kStep) > d.distorted_radius(hi)) {
        lo = hi;
        hi += kStep;
    }
    if (d.distorted_radius(hi) < rd) return hi;
    for (int i = 0; i < kBisectionSteps; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (d.distorted_radius(mid) < rd) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// Pixels from (u, v) to the picture's farthest corner.
double farthest_corner(const MasterCamera &m, double u, double v) {
    const double du = std::max(u, m.width - u), dv = std::max(v, m.height - v);
    return std::hypot(du, dv);
}

LensFamily family_of(FisheyeProjection p) {
    switch (p) {
        case FisheyeProjection::polynomial:
            return LensFamily::own;
        case FisheyeProjection::equidistant:
            return LensFamily::equidistant;
        case FisheyeProjection::equisolid:
            return LensFamily::equisolid;
        case FisheyeProjection::stereographic:
            return LensFamily::stereographic;
        case FisheyeProjection::orthographic:
            return LensFamily::orthographic;
    }
    return LensFamily::own;
}

// Thirds of [0, 1) to one of three.
template <typename T>
T third_of(double pick, T a, T b, T c) {
    return pick < 1.0 / 3 ? a : pick < 2.0 / 3 ? b : c;
}

}  // namespace

void give_fixed_lens(const FixedLensShape &sh, Installation *in) {
    MasterCamera &m = in->master;
    PinholeLens &p = m.pinhole;
    FixedDistortion d;
    d.centre_u = p.cx + sh.centre_du;
    d.centre_v = p.cy + sh.centre_dv;
    // The shape is set on the nominal picture: its middle, half its width
    // and half its diagonal.
    const double half_w = m.width / 2.0, half_d = std::hypot(m.width, m.height) / 2.0;
    const double edge = std::tan(0.5 * sh.hfov_deg * kDegree);  // ideal, normalised
    if (sh.family == LensFamily::division) {
        // Distorted radii are what the division model starts from.
        const double se = half_w / half_d;
        const double corner_rd = edge * (1 + sh.corner * se * se) / se;
        p.focal = half_d / corner_rd;
        d.model = FixedDistortion::Model::division;
        d.lambda = sh.corner / (corner_rd * corner_rd);
    } else if (sh.family == LensFamily::barrel || sh.family == LensFamily::wave) {
        CornerShape c;
        if (sh.family == LensFamily::barrel) {
            c.a1 = sh.corner / (1 - sh.tail + sh.third);
            c.a3 = sh.third * c.a1;
        } else {
            // a1 rho^2 (1 - tail rho^2) is lowest, a1 / (4 tail), at
            // rho^2 = 1 / (2 tail).
            c.a1 = 4 * sh.tail * sh.low;
        }
        c.a2 = -sh.tail * c.a1;
        const double at_corner = 1 + c.at(1);
        const double rho_edge = rho_of(c, half_w / half_d * at_corner);
        const double rc = edge / rho_edge;
        p.focal = half_d / (rc * at_corner);
        d.model = FixedDistortion::Model::polynomial;
        d.k1 = c.a1 / (rc * rc);
        d.k2 = c.a2 / std::pow(rc, 4);
        d.k3 = c.a3 / std::pow(rc, 6);
        d.p1 = sh.tangential_p1;
        d.p2 = sh.tangential_p2;
    } else {
        throw std::invalid_argument("a fixed master's real lens is barrel, wave or division");
    }
    d.max_ideal_radius =
        ideal_radius(d, kBeyondCorner * farthest_corner(m, d.centre_u, d.centre_v) / p.focal);
    p.distortion = d;
    p.sphere = 0;
    m.lens = sh.family;
    QZFPTZ_CONFIG &cfg = in->setup.config;
    cfg.lens_kind = 0;
    cfg.lens_radius = -1;
    cfg.lens_scale = -1;
}

void give_fisheye_lens(const FisheyeLensShape &sh, Installation *in) {
    MasterCamera &m = in->master;
    FisheyeCurve c;
    c.projection = sh.projection;
    c.k1 = sh.k1;
    c.k2 = sh.k2;
    c.max_theta = sh.edge_deg * kDegree;
    c.focal = 1;
    c.focal = sh.radius / c.radius_at(c.max_theta);
    FisheyeLens &f = m.fisheye;
    f.curve = c;
    f.cx = m.width / 2.0 + sh.centre_du;
    f.cy = m.height / 2.0 + sh.centre_dv;
    f.radius = c.radius_at(c.max_theta);
    f.rho_max = 1.0;
    m.lens = family_of(sh.projection);
    // The circle as the integrator measures it, in norm units (the radius
    // in those of the picture's height); the curve stays the default.
    QZFPTZ_CONFIG &cfg = in->setup.config;
    cfg.fisheye_cx = static_cast<int32_t>(std::lround((f.cx + sh.seen_du) * 8192 / m.width));
    cfg.fisheye_cy = static_cast<int32_t>(std::lround((f.cy + sh.seen_dv) * 8192 / m.height));
    cfg.fisheye_radius = static_cast<int32_t>(std::lround(f.radius * 8192 / m.height));
}

void draw_real_lens(const Scenario &s, Installation *in, Rng &rng) {
    if (!lens_fits(s.lens, s.kind) || s.lens == LensFamily::own) {
        throw std::invalid_argument("the scenario's lens does not fit its master");
    }
    if (s.kind == MasterKind::fixed) {
        // Wide CCTV lenses of 80-107 degrees: calibrations report barrel
        // distortion of a few per cent up to about 18 % at the corners,
        // k2 of either sign, a small k3 on some; moustache lenses with
        // k1 < 0 < k2; decentring terms of order 1e-4 and distortion
        // centres within a few pixels of the principal point.
        const double pick = rng.uniform();
        FixedLensShape sh;
        sh.hfov_deg = rng.uniform(80, 107);
        const double corner = -rng.uniform(s.corner_distortion_min, s.corner_distortion_max);
        const double barrel_tail = rng.uniform(-0.15, 0.45);
        const bool three = rng.uniform() < 0.5;
        const double third = rng.uniform(-0.05, 0.03);
        const double wave_low = -rng.uniform(0.02, 0.06);
        const double wave_tail = rng.uniform(0.6, 1.1);
        sh.tangential_p1 = rng.uniform(-3e-4, 3e-4);
        sh.tangential_p2 = rng.uniform(-3e-4, 3e-4);
        sh.centre_du = rng.uniform(-4, 4);
        sh.centre_dv = rng.uniform(-4, 4);
        sh.family = s.lens;
        if (s.lens == LensFamily::real_fixed) {
            sh.family = third_of(pick, LensFamily::barrel, LensFamily::wave, LensFamily::division);
        }
        if (sh.family == LensFamily::wave) {
            sh.low = wave_low;
            sh.tail = wave_tail;
        } else {
            sh.corner = corner;
            sh.tail = barrel_tail;
            sh.third = three ? third : 0;
        }
        if (sh.family == LensFamily::division) sh.tangential_p1 = sh.tangential_p2 = 0;
        give_fixed_lens(sh, in);
        return;
    }
    // Fisheyes of 180-200 degrees, most of them close to 90 off the axis
    // at the rim, following their projection within a few per cent at
    // the edge; the circle a little off the picture's middle, and measured
    // from the picture a few pixels off the lens's own centre.
    const double pick = rng.uniform();
    const double toward_low = std::pow(rng.uniform(), 3);
    const double k1 = rng.uniform(-0.008, 0.008);
    const double k2 = rng.uniform(-0.0015, 0.0015);
    FisheyeLensShape sh;
    sh.radius = rng.uniform(940, 1000);
    sh.centre_du = rng.uniform(-10, 10);
    sh.centre_dv = rng.uniform(-10, 10);
    sh.seen_du = rng.uniform(-3, 3);
    sh.seen_dv = rng.uniform(-3, 3);
    switch (s.lens) {
        case LensFamily::equidistant:
            sh.projection = FisheyeProjection::equidistant;
            break;
        case LensFamily::equisolid:
            sh.projection = FisheyeProjection::equisolid;
            break;
        case LensFamily::stereographic:
            sh.projection = FisheyeProjection::stereographic;
            break;
        case LensFamily::orthographic:
            sh.projection = FisheyeProjection::orthographic;
            break;
        default:
            sh.projection =
                third_of(pick, FisheyeProjection::equidistant, FisheyeProjection::equisolid,
                         FisheyeProjection::stereographic);
            break;
    }
    const bool ortho = sh.projection == FisheyeProjection::orthographic;
    double lo = s.fisheye_edge_min_deg, hi = s.fisheye_edge_max_deg;
    if (lo <= 0 && hi <= 0) {
        lo = ortho ? 80 : 90;
        hi = ortho ? 86 : 100;
    }
    sh.edge_deg = lo + (hi - lo) * toward_low;
    // An orthographic lens's radius barely grows near 90 degrees: smaller
    // terms keep it growing.
    sh.k1 = ortho ? 0.5 * k1 : k1;
    sh.k2 = ortho ? 0.5 * k2 : k2;
    give_fisheye_lens(sh, in);
}

}  // namespace fptz_sim
