#include "locate/ext_cuboid.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"
#include "locate/ext_block_ray.h"
#include "locate/ext_locate_limits.h"
#include "locate/ext_ray_steps.h"

namespace fptz_ext {

namespace {

// The outline's samples, in half-lengths and half-widths from the
// footprint's middle, on the bottom and on the top: a fisheye bends the
// long edges, so their middles as well as the corners can reach the box.
constexpr int kOutline = 12;
constexpr double kOutlineAlong[kOutline] = {-1, -1, 1, 1, -0.5, 0, 0.5, -0.5, 0, 0.5, -1, 1};
constexpr double kOutlineAcross[kOutline] = {-1, 1, -1, 1, -1, -1, -1, 1, 1, 1, 0, 0};
constexpr int kPoints = 2 * kOutline;
// A footprint shorter than this (metres) bends too little to need more
// than its corners, and turns too little to need more than a few headings.
constexpr double kSmallLength = 1;
constexpr int kSmallOutline = 4;
constexpr int kSmallHeadings = 3;
// Newton steps taking a point into the picture, and the ray's miss (unit
// ray, radians) that ends them.
constexpr int kProjectSteps = 12;
constexpr double kProjectTolerance = 1e-9;
// Headings tried from (a cuboid is the same half a turn round).
constexpr int kHeadings = 6;
// Fits this close (radians, metres) are one placement.
constexpr double kSameTurn = 0.1;
constexpr double kSamePlace = 0.1;
// How far a box's side lies from the target's picture (pixels): a
// detector's jitter.
constexpr double kSidePx = 2;
// A footprint's length is the usual one give or take this part of it.
constexpr double kStretchShare = 0.045;
// The box's four sides and the length's prior; Levenberg-Marquardt steps
// from each heading, and the damping's tries in each.
constexpr int kResiduals = 5;
constexpr int kFitSteps = 10;
constexpr int kDampingTries = 6;

struct Frame {
    double e1[3], e2[3];  // level, across each other
};

Frame level_frame(const double *n) {
    Frame f{};
    const double pick[3] = {std::fabs(n[0]) < 0.6 ? 1.0 : 0.0, std::fabs(n[0]) < 0.6 ? 0.0 : 1.0,
                            0.0};
    cross3(n, pick, f.e1);
    normalize3(f.e1);
    cross3(n, f.e1, f.e2);
    return f;
}

// The footprint's middle moved (p, q) along the frame from the start, its
// length turned psi from e1 and its half-length stretched by `stretch`
// (metres) from the usual one.
constexpr int kUnknowns = 4;
struct Pose {
    double p, q, psi, stretch;
};

struct Shape {
    const Optics *o;
    const BlockContents *b;
    Frame frame;
    double start[3];
    double half_length, half_width, height;
    double stretch_spread;  // metres
    int outline;            // samples of each outline taken (the corners first)
};

// The pixel (x, y) whose ray runs toward p, by Newton's steps from (x, y);
// r the ray's derivatives there.
bool project(const Shape &s, const double *p, double *x, double *y, RayAt *r) {
    double w[3] = {p[0], p[1], p[2]};
    if (!normalize3(w)) return false;
    for (int it = 0; it < kProjectSteps; ++it) {
        *r = ray_at(*s.o, *s.b, *x, *y);
        const double along = dot3(w, r->u);
        if (!(along > 0.5)) return false;
        double v[3];
        for (int k = 0; k < 3; ++k) v[k] = w[k] / along - r->u[k];
        if (norm3(v) < kProjectTolerance) return true;
        double sx = 0, sy = 0;
        if (!pixel_step(*r, v, &sx, &sy)) return false;
        *x += sx;
        *y += sy;
        if (!std::isfinite(*x) || !std::isfinite(*y)) return false;
    }
    return false;
}

void axes_of(const Shape &s, const Pose &pose, double *centre, double *d1, double *d2) {
    double sn = 0, cs = 0;
    portable::sincos(pose.psi, &sn, &cs);
    for (int k = 0; k < 3; ++k) {
        centre[k] = s.start[k] + pose.p * s.frame.e1[k] + pose.q * s.frame.e2[k];
        d1[k] = cs * s.frame.e1[k] + sn * s.frame.e2[k];
        d2[k] = cs * s.frame.e2[k] - sn * s.frame.e1[k];
    }
}

// The picture's box (left, top, right, bottom) and each side's derivative
// in the pose's three unknowns; pix holds the outline's pixels, the
// starting points of the next projection.
struct Picture {
    double box[4];
    double d[4][kUnknowns];
};

bool picture_of(const Shape &s, const Pose &pose, double (*pix)[2], Picture *out) {
    double centre[3], d1[3], d2[3];
    axes_of(s, pose, centre, d1, d2);
    const double *n = s.b->normal;
    for (int i = 0; i < 2 * s.outline; ++i) {
        const int j = i % s.outline;
        const double up = i < s.outline ? 0 : s.height;
        const double a = kOutlineAlong[j] * (s.half_length + pose.stretch);
        const double c = kOutlineAcross[j] * s.half_width;
        double pt[3], turn[3];
        for (int k = 0; k < 3; ++k) {
            pt[k] = centre[k] + a * d1[k] + c * d2[k] - up * n[k];
            turn[k] = a * d2[k] - c * d1[k];
        }
        RayAt r{};
        if (!project(s, pt, &pix[i][0], &pix[i][1], &r)) return false;
        // The unit ray turns by the point's move across it over its distance.
        const double dist = norm3(pt);
        double stretch[3];
        for (int k = 0; k < 3; ++k) stretch[k] = kOutlineAlong[j] * d1[k];
        const double *moves[kUnknowns] = {s.frame.e1, s.frame.e2, turn, stretch};
        double dx[kUnknowns], dy[kUnknowns];
        for (int m = 0; m < kUnknowns; ++m) {
            const double along = dot3(r.u, moves[m]);
            double v[3];
            for (int k = 0; k < 3; ++k) v[k] = (moves[m][k] - along * r.u[k]) / dist;
            if (!pixel_step(r, v, &dx[m], &dy[m])) return false;
        }
        const double x = pix[i][0], y = pix[i][1];
        const bool sides[4] = {i == 0 || x < out->box[0], i == 0 || y < out->box[1],
                               i == 0 || x > out->box[2], i == 0 || y > out->box[3]};
        for (int side = 0; side < 4; ++side) {
            if (!sides[side]) continue;
            out->box[side] = side % 2 == 0 ? x : y;
            for (int m = 0; m < kUnknowns; ++m) out->d[side][m] = side % 2 == 0 ? dx[m] : dy[m];
        }
    }
    return true;
}

// The box's sides against the picture's, and the length against the usual
// one; their sum of squares.
double misfit(const Shape &s, const Picture &p, const Pose &pose, const double *target,
              double *res) {
    double cost = 0;
    for (int k = 0; k < 4; ++k) res[k] = p.box[k] - target[k];
    res[4] = kSidePx * pose.stretch / s.stretch_spread;
    for (int k = 0; k < kResiduals; ++k) cost += res[k] * res[k];
    return cost;
}

// Solves a x = g for the unknowns (a row-major, both destroyed); false
// when singular.
bool solve(double *a, double *g, double *x) {
    constexpr int n = kUnknowns;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r) {
            if (std::fabs(a[n * r + c]) > std::fabs(a[n * p + c])) p = r;
        }
        if (!(std::fabs(a[n * p + c]) > 1e-300)) return false;
        if (p != c) {
            for (int k = 0; k < n; ++k) {
                const double t = a[n * c + k];
                a[n * c + k] = a[n * p + k];
                a[n * p + k] = t;
            }
            const double t = g[c];
            g[c] = g[p];
            g[p] = t;
        }
        for (int r = c + 1; r < n; ++r) {
            const double f = a[n * r + c] / a[n * c + c];
            for (int k = c; k < n; ++k) a[n * r + k] -= f * a[n * c + k];
            g[r] -= f * g[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        double sum = g[c];
        for (int k = c + 1; k < n; ++k) sum -= a[n * c + k] * x[k];
        x[c] = sum / a[n * c + c];
    }
    return true;
}

// Levenberg-Marquardt on the pose from *pose; false when its start
// cannot be pictured. *cost the sum of squares reached.
bool fit_pose(const Shape &s, const double *target, double cx, double cy, Pose *pose,
              double *cost) {
    double pix[kPoints][2];
    for (int i = 0; i < kPoints; ++i) {
        pix[i][0] = cx;
        pix[i][1] = cy;
    }
    Picture pic{};
    if (!picture_of(s, *pose, pix, &pic)) return false;
    double res[kResiduals];
    *cost = misfit(s, pic, *pose, target, res);
    double damping = 1e-3;
    for (int it = 0; it < kFitSteps; ++it) {
        // The sides' derivatives, and the length's prior on the stretch.
        double jac[kResiduals][kUnknowns];
        for (int k = 0; k < 4; ++k) {
            for (int m = 0; m < kUnknowns; ++m) jac[k][m] = pic.d[k][m];
        }
        for (int m = 0; m < kUnknowns; ++m) jac[4][m] = m == 3 ? kSidePx / s.stretch_spread : 0;
        double a[kUnknowns * kUnknowns], g[kUnknowns];
        for (int i = 0; i < kUnknowns; ++i) {
            g[i] = 0;
            for (int k = 0; k < kResiduals; ++k) g[i] -= jac[k][i] * res[k];
            for (int j = 0; j < kUnknowns; ++j) {
                double sum = 0;
                for (int k = 0; k < kResiduals; ++k) sum += jac[k][i] * jac[k][j];
                a[kUnknowns * i + j] = sum;
            }
        }
        bool improved = false;
        for (int tries = 0; tries < kDampingTries && !improved; ++tries) {
            double m[kUnknowns * kUnknowns], rhs[kUnknowns], step[kUnknowns];
            for (int i = 0; i < kUnknowns * kUnknowns; ++i) m[i] = a[i];
            for (int i = 0; i < kUnknowns; ++i) {
                m[(kUnknowns + 1) * i] += damping * (a[(kUnknowns + 1) * i] + 1e-9);
                rhs[i] = g[i];
            }
            if (!solve(m, rhs, step)) {
                damping *= 10;
                continue;
            }
            const Pose next{pose->p + step[0], pose->q + step[1], pose->psi + step[2],
                            pose->stretch + step[3]};
            double next_pix[kPoints][2];
            for (int i = 0; i < kPoints; ++i) {
                next_pix[i][0] = pix[i][0];
                next_pix[i][1] = pix[i][1];
            }
            Picture np{};
            double nres[kResiduals];
            if (next.stretch > -s.half_length && picture_of(s, next, next_pix, &np) &&
                misfit(s, np, next, target, nres) < *cost) {
                *pose = next;
                pic = np;
                for (int i = 0; i < kPoints; ++i) {
                    pix[i][0] = next_pix[i][0];
                    pix[i][1] = next_pix[i][1];
                }
                *cost = misfit(s, pic, *pose, target, res);
                damping *= 0.3;
                improved = true;
            } else {
                damping *= 10;
            }
        }
        if (!improved) break;
    }
    return true;
}

}  // namespace

bool cuboid_from_box(const Optics &o, const BlockContents &b, const Rect &r, const Footprint &usual,
                     double height, Cuboid *out) {
    const double left = r.left < r.right ? r.left : r.right;
    const double right = r.left < r.right ? r.right : r.left;
    const double upper = r.top < r.bottom ? r.top : r.bottom;
    const double lower = r.top < r.bottom ? r.bottom : r.top;
    const double mx = 0.25 * (right - left) < kBoxMarginPx ? 0.25 * (right - left) : kBoxMarginPx;
    const double my = 0.25 * (lower - upper) < kBoxMarginPx ? 0.25 * (lower - upper) : kBoxMarginPx;
    const double target[4] = {left + mx, upper + my, right - mx, lower - my};
    const double cx = 0.5 * (left + right), cy = 0.5 * (upper + lower);

    // The start: below the point half the height up on the box centre's ray.
    double u[3];
    block_ray(o, b, cx, cy, u);
    const double along = dot3(b.normal, u);
    const double drop = b.height - 0.5 * height;
    if (!(along > kHorizon) || !(drop > 0) || !(height > 0)) return false;
    Shape s{&o,
            &b,
            level_frame(b.normal),
            {0, 0, 0},
            0.5 * usual.length,
            0.5 * usual.width,
            height,
            kStretchShare * 0.5 * usual.length,
            usual.length < kSmallLength ? kSmallOutline : kOutline};
    const int headings = usual.length < kSmallLength ? kSmallHeadings : kHeadings;
    for (int k = 0; k < 3; ++k) s.start[k] = drop / along * u[k] + 0.5 * height * b.normal[k];

    // A box square to the picture cannot tell some headings apart (a car
    // along the radius from one across it, on a diagonal): each placement
    // that fits counts by how well, and the middle aimed at is their mean.
    Pose poses[kHeadings];
    double costs[kHeadings];
    int count = 0, best = -1;
    for (int h = 0; h < headings; ++h) {
        Pose pose{0, 0, kPi * h / headings, 0};
        double cost = 0;
        if (!fit_pose(s, target, cx, cy, &pose, &cost)) continue;
        bool same = false;
        for (int i = 0; i < count && !same; ++i) {
            double turn = pose.psi - poses[i].psi;
            turn = std::fabs(turn - kPi * std::floor(turn / kPi + 0.5));
            const double dp = pose.p - poses[i].p, dq = pose.q - poses[i].q;
            same = turn < kSameTurn && dp * dp + dq * dq < kSamePlace * kSamePlace;
        }
        if (same) continue;
        poses[count] = pose;
        costs[count] = cost;
        if (best < 0 || cost < costs[best]) best = count;
        ++count;
    }
    if (best < 0) return false;
    Cuboid c{};
    double d2[3];
    axes_of(s, poses[best], c.centre, c.along, d2);
    const double spread = kSidePx;
    double weight_sum = 0, p = 0, q = 0;
    for (int i = 0; i < count; ++i) {
        // Falls off as the likelihood's exp(-x) does (no libm in the extension).
        const double x = (costs[i] - costs[best]) / (2 * spread * spread);
        const double w = 1 / (1 + x * (1 + x * (0.5 + x / 6)));
        weight_sum += w;
        p += w * poses[i].p;
        q += w * poses[i].q;
    }
    for (int k = 0; k < 3; ++k) {
        c.centre[k] = s.start[k] + p / weight_sum * s.frame.e1[k] + q / weight_sum * s.frame.e2[k];
    }
    c.height = height;
    c.length = usual.length + 2 * poses[best].stretch;
    c.width = usual.width;
    c.misfit_px = std::sqrt(0.25 * costs[best]);
    double top[3];
    for (int k = 0; k < 3; ++k) top[k] = c.centre[k] - height * b.normal[k];
    RayAt ray{};
    c.foot_x = c.top_x = cx;
    c.foot_y = c.top_y = cy;
    if (!project(s, c.centre, &c.foot_x, &c.foot_y, &ray) ||
        !project(s, top, &c.top_x, &c.top_y, &ray)) {
        return false;
    }
    *out = c;
    return true;
}

}  // namespace fptz_ext
