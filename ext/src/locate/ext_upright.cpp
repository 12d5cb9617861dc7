#include "locate/ext_upright.h"

#include <cmath>

#include "geometry/ext_lens.h"
#include "geometry/ext_vec.h"
#include "locate/ext_block_ray.h"
#include "locate/ext_locate_limits.h"
#include "locate/ext_ray_steps.h"

namespace fptz_ext {

namespace {

// Near a diagonal a box cannot tell a target's length from its width: the
// half-width then leans toward this part of the box's smaller half-extent,
// with a spread of the same part.
constexpr double kWidthPrior = 0.2;
constexpr double kWidthPriorSpread = 0.2;
// The cylinder's half-width is held to the box's by this spread, metres,
// where the box's sides leave it free.
constexpr double kRadiusSpread = 0.1;
// Levenberg-Marquardt steps fitting the cylinder's picture to the box.
constexpr int kFitSteps = 12;

bool vertical_of(const RayAt &r, const double *n, double *dx, double *dy) {
    const double along = dot3(n, r.u);
    double t[3];
    for (int k = 0; k < 3; ++k) t[k] = n[k] - along * r.u[k];
    if (!(norm3(t) > 1e-12)) return false;
    double sx = 0, sy = 0;
    if (!pixel_step(r, t, &sx, &sy)) return false;
    const double len = std::sqrt(sx * sx + sy * sy);
    if (!(len > 0)) return false;
    *dx = sx / len;
    *dy = sy / len;
    return true;
}

// Half the box's extent in x and in y of the picture of a disc of radius 1
// lying level (its axis the ground's normal n) at p, seen along r.
void disc_extent(const RayAt &r, const double *p, const double *n, double *ex, double *ey) {
    // Two level directions: any pair across n gives the same ellipse.
    double e1[3], e2[3];
    const double pick[3] = {std::fabs(n[0]) < 0.6 ? 1.0 : 0.0, std::fabs(n[0]) < 0.6 ? 0.0 : 1.0,
                            0.0};
    cross3(n, pick, e1);
    normalize3(e1);
    cross3(n, e1, e2);
    const double dist = norm3(p);
    double s1x = 0, s1y = 0, s2x = 0, s2y = 0;
    double v1[3], v2[3];
    for (int k = 0; k < 3; ++k) {
        v1[k] = e1[k] / dist;
        v2[k] = e2[k] / dist;
    }
    if (!pixel_step(r, v1, &s1x, &s1y) || !pixel_step(r, v2, &s2x, &s2y)) {
        *ex = *ey = 0;
        return;
    }
    *ex = std::sqrt(s1x * s1x + s2x * s2x);
    *ey = std::sqrt(s1y * s1y + s2y * s2y);
}

// The height above the foot p (on the ground) at which the ray u passes
// nearest to the vertical through p; 0 when the ray runs along it.
double height_against_vertical(const BlockContents &b, const double *p, const double *u) {
    const double a = dot3(u, b.normal);
    const double c = 1 - a * a;
    if (!(c > 1e-12)) return 0;
    const double s = (b.height - a * dot3(u, p)) / c;
    return s > 0 ? s : 0;
}

// A cylinder in picture terms: its foot's pixel, the top's distance up the
// picture's vertical from it (pixels) and its half-width (metres).
struct Guess {
    double x, y, up, radius;
};

struct Picture {
    double box[4];  // left, top, right, bottom
    Upright solid;
};

bool picture_of(const Optics &o, const BlockContents &b, const Guess &g, Picture *out) {
    const double *n = b.normal;
    const RayAt foot_ray = ray_at(o, b, g.x, g.y);
    const double down = dot3(n, foot_ray.u);
    if (!(down > kHorizon)) return false;
    double dx = 0, dy = 0;
    if (!vertical_of(foot_ray, n, &dx, &dy)) return false;
    Upright s{};
    for (int k = 0; k < 3; ++k) s.foot[k] = b.height * foot_ray.u[k] / down;
    s.foot_x = g.x;
    s.foot_y = g.y;
    // Up the picture of the vertical, which bends away from the lens
    // centre: its direction taken halfway (a midpoint step).
    double mx = dx, my = dy;
    if (!vertical_of(ray_at(o, b, g.x - 0.5 * g.up * dx, g.y - 0.5 * g.up * dy), n, &mx, &my)) {
        mx = dx;
        my = dy;
    }
    s.top_x = g.x - g.up * mx;
    s.top_y = g.y - g.up * my;
    const RayAt top_ray = ray_at(o, b, s.top_x, s.top_y);
    s.height = height_against_vertical(b, s.foot, top_ray.u);
    s.radius = g.radius;
    double top[3];
    for (int k = 0; k < 3; ++k) top[k] = s.foot[k] - s.height * n[k];
    double fx = 0, fy = 0, tx = 0, ty = 0;
    disc_extent(foot_ray, s.foot, n, &fx, &fy);
    disc_extent(top_ray, top, n, &tx, &ty);
    fx *= g.radius;
    fy *= g.radius;
    tx *= g.radius;
    ty *= g.radius;
    auto lo = [](double a, double c) { return a < c ? a : c; };
    auto hi = [](double a, double c) { return a > c ? a : c; };
    out->box[0] = lo(s.foot_x - fx, s.top_x - tx);
    out->box[1] = lo(s.foot_y - fy, s.top_y - ty);
    out->box[2] = hi(s.foot_x + fx, s.top_x + tx);
    out->box[3] = hi(s.foot_y + fy, s.top_y + ty);
    out->solid = s;
    return true;
}

// The box's halves along the vertical and across it: a blob of half-length
// len + q and half-width q (a stadium) drawn along (dx, dy) has a box of
// half-extents len |dx| + q and len |dy| + q. The box's two halves tell
// len and q apart except near a diagonal, where q leans on a prior of a
// part of the box's size.
void stadium_of(const Rect &r, double dx, double dy, double *reach, double *across) {
    const double hw = 0.5 * std::fabs(r.right - r.left);
    const double hh = 0.5 * std::fabs(r.bottom - r.top);
    const double c = std::fabs(dx), s = std::fabs(dy);
    const double small = hw < hh ? hw : hh;
    const double prior = kWidthPrior * small;
    // The box's halves weigh as a pixel each, the prior as its spread.
    const double beta = 1 / (kWidthPriorSpread * small + 1);
    const double a11 = c * c + s * s, a12 = c + s, a22 = 2 + beta * beta;
    const double b1 = c * hw + s * hh, b2 = hw + hh + beta * beta * prior;
    const double det = a11 * a22 - a12 * a12;
    double q = det > 0 ? (a11 * b2 - a12 * b1) / det : prior;
    if (q < 0) q = 0;
    if (q > small) q = small;
    double len = ((hw - q) * c + (hh - q) * s) / a11;
    if (len < 0) len = 0;
    *reach = len + q;
    *across = q;
}

// Solves a x = b for 4 unknowns (a row-major, destroyed); false when singular.
bool solve4(double *a, double *b, double *x) {
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[4 * r + c]) > std::fabs(a[4 * p + c])) p = r;
        }
        if (!(std::fabs(a[4 * p + c]) > 1e-300)) return false;
        if (p != c) {
            for (int k = 0; k < 4; ++k) {
                const double t = a[4 * c + k];
                a[4 * c + k] = a[4 * p + k];
                a[4 * p + k] = t;
            }
            const double t = b[c];
            b[c] = b[p];
            b[p] = t;
        }
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[4 * r + c] / a[4 * c + c];
            for (int k = c; k < 4; ++k) a[4 * r + k] -= f * a[4 * c + k];
            b[r] -= f * b[c];
        }
    }
    for (int c = 3; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < 4; ++k) s -= a[4 * c + k] * x[k];
        x[c] = s / a[4 * c + c];
    }
    return true;
}

constexpr int kResiduals = 5;

// A prior on the cylinder's half-width: its value and weight (pixels of
// residual per metre).
struct Prior {
    double radius, weight;
};

// The box's four sides against the cylinder's picture, and the prior.
bool residuals(const Optics &o, const BlockContents &b, const double *target, const Prior &prior,
               const Guess &g, double *res, Picture *pic) {
    if (!picture_of(o, b, g, pic)) return false;
    for (int k = 0; k < 4; ++k) res[k] = pic->box[k] - target[k];
    res[4] = prior.weight * (g.radius - prior.radius);
    return true;
}

double sum_sq(const double *r) {
    double s = 0;
    for (int k = 0; k < kResiduals; ++k) s += r[k] * r[k];
    return s;
}

double *unknown(Guess *g, int j) {
    return j == 0 ? &g->x : j == 1 ? &g->y : j == 2 ? &g->up : &g->radius;
}

// Levenberg-Marquardt from *g (whose picture is *pic) toward the cylinder
// whose picture is the box; *g and *pic hold the best found.
void fit_to_box(const Optics &o, const BlockContents &b, const double *target, const Prior &prior,
                Guess *g, Picture *pic) {
    double res[kResiduals];
    if (!residuals(o, b, target, prior, *g, res, pic)) return;
    double cost = sum_sq(res);
    double damping = 1e-3;
    // Forward-difference steps: a twentieth of a pixel, a millimetre.
    const double steps[4] = {0.05, 0.05, 0.05, 0.001};
    for (int it = 0; it < kFitSteps; ++it) {
        double jac[kResiduals][4];
        for (int j = 0; j < 4; ++j) {
            Guess h = *g;
            *unknown(&h, j) += steps[j];
            double rh[kResiduals];
            Picture ph{};
            if (!residuals(o, b, target, prior, h, rh, &ph)) return;
            for (int k = 0; k < kResiduals; ++k) jac[k][j] = (rh[k] - res[k]) / steps[j];
        }
        double a[16], rhs[4];
        for (int i = 0; i < 4; ++i) {
            rhs[i] = 0;
            for (int k = 0; k < kResiduals; ++k) rhs[i] -= jac[k][i] * res[k];
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < kResiduals; ++k) s += jac[k][i] * jac[k][j];
                a[4 * i + j] = s;
            }
        }
        bool improved = false;
        for (int tries = 0; tries < 6 && !improved; ++tries) {
            double m[16], v[4], step[4];
            for (int i = 0; i < 16; ++i) m[i] = a[i];
            for (int i = 0; i < 4; ++i) {
                m[4 * i + i] += damping * (a[4 * i + i] + 1e-9);
                v[i] = rhs[i];
            }
            if (!solve4(m, v, step)) return;
            Guess next = *g;
            for (int j = 0; j < 4; ++j) *unknown(&next, j) += step[j];
            if (next.up < 0) next.up = 0;
            if (next.radius < 0) next.radius = 0;
            double rn[kResiduals];
            Picture pn{};
            if (residuals(o, b, target, prior, next, rn, &pn) && sum_sq(rn) < cost) {
                *g = next;
                *pic = pn;
                for (int k = 0; k < kResiduals; ++k) res[k] = rn[k];
                cost = sum_sq(rn);
                damping *= 0.3;
                improved = true;
            } else {
                damping *= 10;
            }
        }
        if (!improved) return;
    }
}

}  // namespace

bool vertical_at(const Optics &o, const BlockContents &b, double x, double y, double *dx,
                 double *dy) {
    return vertical_of(ray_at(o, b, x, y), b.normal, dx, dy);
}

bool upright_from_box(const Optics &o, const BlockContents &b, const Rect &r, double dx, double dy,
                      Upright *out) {
    const double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    double reach = 0, across = 0;
    stadium_of(r, dx, dy, &reach, &across);
    const double margin = across < kBoxMarginPx ? across : kBoxMarginPx;
    const double left = r.left < r.right ? r.left : r.right;
    const double right = r.left < r.right ? r.right : r.left;
    const double upper = r.top < r.bottom ? r.top : r.bottom;
    const double lower = r.top < r.bottom ? r.bottom : r.top;
    const double target[4] = {left + margin, upper + margin, right - margin, lower - margin};
    reach -= margin;
    across -= margin;

    // The foot must meet the ground, and the point straight below the
    // master must not lie between the box's centre and the foot.
    const RayAt near_ray = ray_at(o, b, cx + reach * dx, cy + reach * dy);
    const RayAt centre_ray = ray_at(o, b, cx, cy);
    if (!(dot3(b.normal, near_ray.u) > kHorizon)) return false;
    if (!(dot3(b.normal, centre_ray.u) < dot3(near_ray.u, centre_ray.u))) return false;

    // The start: a thin target along the stadium's spine, then its
    // half-width from the picture's scale at its top.
    const double spine = reach - across > 0 ? reach - across : 0;
    Guess g{cx + spine * dx, cy + spine * dy, 2 * spine, 0};
    Picture pic{};
    if (!picture_of(o, b, g, &pic)) return false;
    double top[3];
    for (int k = 0; k < 3; ++k) top[k] = pic.solid.foot[k] - pic.solid.height * b.normal[k];
    double ex = 0, ey = 0;
    disc_extent(ray_at(o, b, pic.solid.top_x, pic.solid.top_y), top, b.normal, &ex, &ey);
    const double per_metre = std::sqrt(0.5 * (ex * ex + ey * ey));
    g.radius = per_metre > 0 ? across / per_metre : 0;
    const Prior prior{g.radius, 1 / kRadiusSpread};
    fit_to_box(o, b, target, prior, &g, &pic);
    *out = pic.solid;
    return true;
}

}  // namespace fptz_ext
