#include "fit/ext_lens_settings.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// The correction's scale the search holds: only the product of scale and
// radius shapes the correction, and 1024 is no scaling at all.
constexpr int32_t kCoreScale = 1024;
// Sample grid over a fixed master's picture, and rings and spokes over a
// fisheye's circle.
constexpr int32_t kGridX = 16, kGridY = 9;
constexpr int32_t kRings = 24, kSpokes = 16;
constexpr int32_t kSearchSteps = 48;

int32_t rounded(double v) {
    if (!(v > -2e9)) return -2000000000;
    if (!(v < 2e9)) return 2000000000;
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// Fixed master: what the core's pinhole fit would make of the corrected
// positions (u, v): each axis scaled and shifted onto the learnt lens's
// metric positions (x, y) in least squares; the rms angle left between
// the two rays over the samples.
struct Samples {
    double x[kGridX * kGridY], y[kGridX * kGridY];    // learnt, metric (z = 1)
    double px[kGridX * kGridY], py[kGridX * kGridY];  // picture pixels
    int32_t count;
};

double axis_fit_cost(const Samples &s, const double *u, const double *v) {
    double fit[2][2];  // scale, shift per axis
    const double *in[2] = {u, v};
    const double *to[2] = {s.x, s.y};
    for (int a = 0; a < 2; ++a) {
        double m = 0, t = 0, mm = 0, mt = 0;
        for (int32_t k = 0; k < s.count; ++k) {
            m += in[a][k];
            t += to[a][k];
            mm += in[a][k] * in[a][k];
            mt += in[a][k] * to[a][k];
        }
        const double n = s.count;
        const double d = n * mm - m * m;
        fit[a][0] = d != 0 ? (n * mt - m * t) / d : 0;
        fit[a][1] = (t - fit[a][0] * m) / n;
    }
    double sum = 0;
    for (int32_t k = 0; k < s.count; ++k) {
        const double a[3] = {s.x[k], s.y[k], 1};
        const double b[3] = {fit[0][0] * u[k] + fit[0][1], fit[1][0] * v[k] + fit[1][1], 1};
        const double e = angle_deg(a, b);
        sum += e * e;
    }
    return std::sqrt(sum / s.count);
}

// The cost of the core's correction with radius r (0: correction off).
double fixed_settings_cost(const Optics &o, const Samples &s, double radius) {
    Optics core = o;
    core.lens_correction = radius > 0;
    core.lens_radius = radius;
    core.lens_scale = kCoreScale;
    double u[kGridX * kGridY], v[kGridX * kGridY];
    for (int32_t k = 0; k < s.count; ++k) {
        double rx = 0, ry = 0;
        fixed_reference_position(core, s.px[k], s.py[k], &rx, &ry);
        const double half = o.reference_width / 2;
        u[k] = (rx - half) / half;
        v[k] = (ry - std::floor(o.reference_height / 2)) / half;
    }
    return axis_fit_cost(s, u, v);
}

void describe_fixed(const Optics &o, const LensTerms &lens, const Model &rotation, bool rotation_ok,
                    LensFindings *f) {
    // The learnt distortion at the four corners, averaged.
    const double corners[4][2] = {
        {0, 0}, {o.picture_width, 0}, {0, o.picture_height}, {o.picture_width, o.picture_height}};
    double pct = 0;
    for (const auto &c : corners) {
        double in[2];
        lens_input(o, c[0], c[1], in);
        const double du = in[0] - lens.term[kTermCentreU];
        const double dv = in[1] - lens.term[kTermCentreV];
        const double r2 = du * du + dv * dv;
        pct += 25.0 * (lens.term[kTermK1] * r2 + lens.term[kTermK2] * r2 * r2);
    }
    f->corner_distortion_pct = pct;

    // The learnt rays made metric by the rotation model's intrinsics (or,
    // without one, a focal length of half the reference width).
    double a[4] = {1, 1, 0, 0};
    if (rotation_ok && rotation.a[0] > 0) {
        for (int k = 0; k < 4; ++k) a[k] = rotation.a[k];
    }
    Samples s{};
    for (int32_t j = 0; j < kGridY; ++j) {
        for (int32_t i = 0; i < kGridX; ++i) {
            const int32_t k = s.count++;
            s.px[k] = (i + 0.5) * o.picture_width / kGridX;
            s.py[k] = (j + 0.5) * o.picture_height / kGridY;
            double in[2], ray[3];
            lens_input(o, s.px[k], s.py[k], in);
            bent_ray(lens, in, ray);
            s.x[k] = a[0] * ray[0] / ray[2] + a[2];
            s.y[k] = a[0] * ray[1] / ray[2] + a[3];
        }
    }
    // The correction's radius must hold the picture's corners inside its
    // sphere; the search runs over the share x = r_min / radius, which the
    // correction's strength follows.
    const double hw = std::floor(o.picture_width / 2);
    const double hh = std::floor(o.picture_height / 2);
    const double mx = hw * o.reference_width / o.picture_width;
    const double my = hh * o.reference_height / o.picture_height;
    const double r_min = 1.02 * std::sqrt(mx * mx + my * my) + 1;
    double lo = 0.025, hi = 1.0;
    double best_cost = fixed_settings_cost(o, s, 0);
    double best_radius = 0;
    const double phi = 0.6180339887498949;
    double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
    double c1 = fixed_settings_cost(o, s, r_min / x1);
    double c2 = fixed_settings_cost(o, s, r_min / x2);
    for (int32_t it = 0; it < kSearchSteps; ++it) {
        if (c1 < c2) {
            hi = x2;
            x2 = x1;
            c2 = c1;
            x1 = hi - phi * (hi - lo);
            c1 = fixed_settings_cost(o, s, r_min / x1);
        } else {
            lo = x1;
            x1 = x2;
            c1 = c2;
            x2 = lo + phi * (hi - lo);
            c2 = fixed_settings_cost(o, s, r_min / x2);
        }
    }
    const int32_t radius = rounded(r_min / (0.5 * (lo + hi)));
    const double cost = fixed_settings_cost(o, s, radius);
    if (cost < best_cost) {
        best_cost = cost;
        best_radius = radius;
    }
    f->core_lens_radius = best_radius > 0 ? rounded(best_radius) : -1;
    f->core_lens_scale = best_radius > 0 ? kCoreScale : -1;
    f->core_settings_cost_deg = best_cost;
    f->core_settings_searched = 1;
}

void describe_fisheye(const Optics &o, const LensTerms &lens, LensFindings *f) {
    f->edge_deviation_deg = (curve_angle(lens, 1.0) - configured_angle(o, 1.0)) * kDegPerRad;
    // The elevation in the configuration's unit (0.01 decidegree) by the
    // learnt curve, fitted by c2 rho^2 + c1 rho + 90000 over the circle's
    // area (each ring weighed by its radius).
    const double c0 = 90000;
    double s11 = 0, s12 = 0, s22 = 0, b1 = 0, b2 = 0;
    for (int32_t k = 0; k < kRings; ++k) {
        const double rho = (k + 0.5) / kRings;
        const double e = (0.5 * kPi - curve_angle(lens, rho)) * kDegPerRad * 1000 - c0;
        const double w = rho;
        s11 += w * rho * rho;
        s12 += w * rho * rho * rho;
        s22 += w * rho * rho * rho * rho;
        b1 += w * rho * e;
        b2 += w * rho * rho * e;
    }
    const double det = s11 * s22 - s12 * s12;
    const double c1 = det != 0 ? (b1 * s22 - b2 * s12) / det : o.c1;
    const double c2 = det != 0 ? (s11 * b2 - s12 * b1) / det : o.c2;
    Optics core = o;
    core.c2 = rounded(c2);
    core.c1 = rounded(c1);
    core.c0 = c0;
    f->core_fisheye_c2 = rounded(c2);
    f->core_fisheye_c1 = rounded(c1);
    f->core_fisheye_c0 = rounded(c0);
    // What the rounded curve costs against the learnt one (its circle
    // shift included) over the circle.
    double sum = 0, weight = 0;
    for (int32_t k = 0; k < kRings; ++k) {
        const double rho = (k + 0.5) / kRings;
        for (int32_t j = 0; j < kSpokes; ++j) {
            double sa = 0, ca = 0;
            portable::sincos(2 * kPi * j / kSpokes, &sa, &ca);
            const double in[2] = {rho * ca, rho * sa};
            double learnt[3], configured[3];
            bent_ray(lens, in, learnt);
            master_ray(core, o.cx + in[0] * o.radius, o.cy + in[1] * o.radius, configured);
            const double e = angle_deg(learnt, configured);
            sum += rho * e * e;
            weight += rho;
        }
    }
    f->core_settings_cost_deg = std::sqrt(sum / weight);
    f->core_settings_searched = 1;
}

}  // namespace

void describe_configured_lens(const Optics &o, LensFindings *f) {
    f->corner_distortion_pct = 0;
    f->edge_deviation_deg = 0;
    f->core_settings_cost_deg = 0;
    f->core_settings_searched = 0;
    if (o.master_kind == kMasterFisheye) {
        f->core_fisheye_c2 = rounded(o.c2);
        f->core_fisheye_c1 = rounded(o.c1);
        f->core_fisheye_c0 = rounded(o.c0);
        return;
    }
    f->core_lens_radius = o.lens_correction ? rounded(o.lens_radius) : -1;
    f->core_lens_scale = o.lens_correction ? rounded(o.lens_scale) : -1;
}

void describe_learnt_lens(const Optics &o, const LensTerms &lens, const Model &rotation,
                          bool rotation_ok, LensFindings *f) {
    if (o.master_kind == kMasterFisheye) {
        describe_fisheye(o, lens, f);
    } else {
        describe_fixed(o, lens, rotation, rotation_ok, f);
    }
}

}  // namespace fptz_ext
