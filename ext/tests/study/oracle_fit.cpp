#include "oracle_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace study {

namespace {

using fptz_sim::Installation;
using fptz_sim::kDegree;
using fptz_sim::MasterCamera;
using fptz_sim::MasterKind;
using fptz_sim::Vec3;

using Mat3 = std::array<Vec3, 3>;  // rows

Vec3 mul(const Mat3 &m, Vec3 v) {
    return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
}

Mat3 mul(const Mat3 &a, const Mat3 &b) {
    Mat3 out;
    const Vec3 c0{b[0].x, b[1].x, b[2].x}, c1{b[0].y, b[1].y, b[2].y}, c2{b[0].z, b[1].z, b[2].z};
    for (int i = 0; i < 3; ++i) out[i] = {dot(a[i], c0), dot(a[i], c1), dot(a[i], c2)};
    return out;
}

// Rodrigues: the rotation by |w| about w.
Mat3 exp_rotation(Vec3 w) {
    const double angle = length(w);
    Mat3 r{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    if (angle < 1e-300) return r;
    const Vec3 k = (1.0 / angle) * w;
    for (Vec3 &row : r) {
        // Rows of R are R^T's columns: turn the basis vectors by -angle.
        row = fptz_sim::rotate(row, k, -angle);
    }
    return r;
}

// Library conversion of norm units to whole master pixels (truncated).
double to_pixel(int32_t norm, int32_t size) {
    return static_cast<double>(static_cast<int64_t>(norm) * size / 8192);
}

// The ray (camera axes, unit) through picture point (u, v) with the
// simulator's own lens; false outside what the lens sees.
bool camera_ray(const MasterCamera &m, double u, double v, Vec3 *c) {
    double theta = 0, du = 0, dv = 0;
    if (m.kind == MasterKind::fisheye) {
        du = u - m.fisheye.cx;
        dv = v - m.fisheye.cy;
        const double rho = std::hypot(du, dv) / m.fisheye.radius;
        if (rho > m.fisheye.rho_max) return false;
        theta = (90.0 - fptz_sim::fisheye_elevation_deg(m.fisheye, rho)) * kDegree;
    } else {
        du = u - m.pinhole.cx;
        dv = v - m.pinhole.cy;
        const double r = std::hypot(du, dv);
        if (m.pinhole.sphere > 0) {
            if (r >= m.pinhole.sphere) return false;
            theta = std::asin(r / m.pinhole.sphere);
        } else {
            theta = std::atan(r / m.pinhole.focal);
        }
    }
    const double side = std::hypot(du, dv);
    *c = {0, 0, 1};
    if (side > 0) *c = {std::sin(theta) * du / side, std::sin(theta) * dv / side, std::cos(theta)};
    return true;
}

// The dome's level axes: x toward pan 0, y toward pan 90, z up.
Vec3 dome_ray(double pan_deg, double tilt_deg) {
    const double p = pan_deg * kDegree, t = tilt_deg * kDegree;
    return {std::cos(t) * std::cos(p), std::cos(t) * std::sin(p), -std::sin(t)};
}

// The model: master ray c turned into the dome's level axes, followed to
// the ground (h below the master), seen from the dome at offset d. With d
// zero this is the rotation alone.
struct Model {
    Mat3 rotation;
    Vec3 offset;
    double height = 0;
    // A plain pinhole's lens, when fitted (focal 0: the lens as known).
    double focal = 0, cx = 0, cy = 0;

    bool ray(const MasterCamera &lens, double u, double v, Vec3 *c) const {
        if (focal <= 0) return camera_ray(lens, u, v, c);
        *c = normalized(Vec3{u - cx, v - cy, focal});
        return true;
    }

    bool predict(Vec3 c, Vec3 *v) const {
        const Vec3 w = mul(rotation, c);
        if (w.z >= -1e-9) return false;
        *v = (height / -w.z) * w - offset;
        return true;
    }
    // The other way: the master ray (camera axes) of the ground point
    // seen along dome ray r.
    bool back(Vec3 r, Vec3 *c) const {
        if (r.z >= -1e-9) return false;
        const Vec3 p = offset + ((-height - offset.z) / r.z) * r;
        *c = {rotation[0].x * p.x + rotation[1].x * p.y + rotation[2].x * p.z,
              rotation[0].y * p.x + rotation[1].y * p.y + rotation[2].y * p.z,
              rotation[0].z * p.x + rotation[1].z * p.y + rotation[2].z * p.z};
        return true;
    }
};

// The true model of the installation, the oracles' starting point.
Model true_model(const Installation &in) {
    const fptz_sim::Axes &a = in.master.axes;
    // Columns right, down, forward: camera axes to world.
    const Mat3 to_world{Vec3{a.right.x, a.down.x, a.forward.x},
                        Vec3{a.right.y, a.down.y, a.forward.y},
                        Vec3{a.right.z, a.down.z, a.forward.z}};
    const double h0 = in.dome.pan_zero_deg * kDegree;
    const Mat3 to_dome{Vec3{std::cos(h0), std::sin(h0), 0}, Vec3{-std::sin(h0), std::cos(h0), 0},
                       Vec3{0, 0, 1}};
    Model m;
    m.rotation = mul(to_dome, to_world);
    m.offset = mul(to_dome, in.dome.position - in.master.position);
    m.height = in.master.position.z;
    return m;
}

// Increments of the rotation (3), the offset (3) and the pinhole (3).
constexpr int kParams = 9;

Model perturbed(const Model &base, const std::array<double, kParams> &p) {
    Model m = base;
    m.rotation = mul(exp_rotation({p[0], p[1], p[2]}), base.rotation);
    m.offset = base.offset + Vec3{p[3], p[4], p[5]};
    m.focal = base.focal + p[6];
    m.cx = base.cx + p[7];
    m.cy = base.cy + p[8];
    return m;
}

struct Observation {
    double click_u = 0, click_v = 0;  // whole master pixels
    Vec3 camera;                      // master ray, camera axes
    Vec3 read, side1, side2;          // the read dome ray and two directions square to it
};

// Where residuals are measured: across the read dome rays (radians) or
// in the master picture (pixels), through the lens in its own axes.
struct Space {
    bool pixels = false;
    MasterCamera lens;           // in its own axes, without a frame
    MasterCamera lens_in_place;  // as installed
};

// Two residuals a pair.
bool residuals(const Model &m, const std::vector<Observation> &obs, const Space &space,
               std::vector<double> *r) {
    r->clear();
    for (const Observation &o : obs) {
        if (space.pixels) {
            Vec3 c;
            double u = 0, v = 0;
            if (!m.back(o.read, &c)) return false;
            if (m.focal > 0) {
                if (c.z <= 0) return false;
                u = m.cx + m.focal * c.x / c.z;
                v = m.cy + m.focal * c.y / c.z;
            } else if (!space.lens.project(c, &u, &v)) {
                return false;
            }
            r->push_back(u - o.click_u);
            r->push_back(v - o.click_v);
            continue;
        }
        Vec3 c, v;
        if (!m.ray(space.lens_in_place, o.click_u, o.click_v, &c) || !m.predict(c, &v))
            return false;
        const Vec3 u = normalized(v);
        const double along = dot(u, o.read);
        r->push_back(std::atan2(dot(u, o.side1), along));
        r->push_back(std::atan2(dot(u, o.side2), along));
    }
    return true;
}

double sum_squares(const std::vector<double> &r) {
    double s = 0;
    for (double x : r) s += x * x;
    return s;
}

// Solves a (n x n, symmetric positive) x = b in place by elimination.
bool solve(int n, std::array<std::array<double, kParams>, kParams> a, std::array<double, kParams> b,
           std::array<double, kParams> *x) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-300) return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < n; ++k) s -= a[c][k] * (*x)[k];
        (*x)[c] = s / a[c][c];
    }
    return true;
}

// Levenberg-Marquardt over the free parameters, from the true model: the
// minimum nearest the truth, which is the one an estimator should find.
Model fit(const Model &start, const std::vector<Observation> &obs, const Space &space,
          const std::vector<int> &free) {
    const int n = static_cast<int>(free.size());
    Model best = start;
    std::vector<double> r0, rp, rm;
    if (!residuals(best, obs, space, &r0)) return best;
    double cost = sum_squares(r0);
    double lambda = 1e-3;
    for (int iter = 0; iter < 50; ++iter) {
        const size_t m = r0.size();
        std::vector<std::array<double, kParams>> jac(m);
        bool ok = true;
        for (int j = 0; j < n; ++j) {
            std::array<double, kParams> step{};
            const double h = 1e-7;
            step[static_cast<size_t>(free[static_cast<size_t>(j)])] = h;
            std::array<double, kParams> back{};
            back[static_cast<size_t>(free[static_cast<size_t>(j)])] = -h;
            if (!residuals(perturbed(best, step), obs, space, &rp) ||
                !residuals(perturbed(best, back), obs, space, &rm)) {
                ok = false;
                break;
            }
            for (size_t i = 0; i < m; ++i)
                jac[i][static_cast<size_t>(j)] = (rp[i] - rm[i]) / (2 * h);
        }
        if (!ok) break;
        std::array<std::array<double, kParams>, kParams> jtj{};
        std::array<double, kParams> jtr{};
        for (size_t i = 0; i < m; ++i) {
            for (int a = 0; a < n; ++a) {
                jtr[static_cast<size_t>(a)] -= jac[i][static_cast<size_t>(a)] * r0[i];
                for (int b = 0; b < n; ++b)
                    jtj[static_cast<size_t>(a)][static_cast<size_t>(b)] +=
                        jac[i][static_cast<size_t>(a)] * jac[i][static_cast<size_t>(b)];
            }
        }
        bool improved = false;
        for (int attempt = 0; attempt < 10 && !improved; ++attempt) {
            auto damped = jtj;
            for (int a = 0; a < n; ++a)
                damped[static_cast<size_t>(a)][static_cast<size_t>(a)] *= 1 + lambda;
            std::array<double, kParams> dx{};
            if (!solve(n, damped, jtr, &dx)) break;
            std::array<double, kParams> step{};
            for (int j = 0; j < n; ++j)
                step[static_cast<size_t>(free[static_cast<size_t>(j)])] =
                    dx[static_cast<size_t>(j)];
            const Model trial = perturbed(best, step);
            std::vector<double> rt;
            if (residuals(trial, obs, space, &rt) && sum_squares(rt) < cost) {
                const double gain = cost - sum_squares(rt);
                best = trial;
                cost = sum_squares(rt);
                r0 = rt;
                lambda = std::max(lambda * 0.3, 1e-12);
                improved = true;
                if (gain < 1e-20) return best;
            } else {
                lambda *= 10;
            }
        }
        if (!improved) break;
    }
    return best;
}

// What each oracle fits: its free parameters, whether the dome may be
// away from the master, where residuals are measured, and where a fitted
// pinhole starts (its principal point true, or at the picture's middle).
enum class Lens { known, fitted, fitted_from_middle };
struct Recipe {
    const char *name;
    std::vector<int> free;
    bool offset;
    bool pixels;
    Lens lens;
};

Recipe recipe(Oracle o) {
    switch (o) {
        case Oracle::rotation:
            return {"rot3", {0, 1, 2}, false, false, Lens::known};
        case Oracle::metric:
            return {"metric6", {0, 1, 2, 3, 4, 5}, true, false, Lens::known};
        case Oracle::metric_level:
            return {"metric5", {0, 1, 2, 3, 4}, true, false, Lens::known};
        case Oracle::heading_only:
            return {"pan0only", {2}, true, false, Lens::known};
        case Oracle::rotation_pixels:
            return {"rot3-px", {0, 1, 2}, false, true, Lens::known};
        case Oracle::metric_pixels:
            return {"metric6-px", {0, 1, 2, 3, 4, 5}, true, true, Lens::known};
        case Oracle::rotation_focal:
            return {"rot3+f", {0, 1, 2, 6}, false, false, Lens::fitted};
        case Oracle::rotation_lens:
            return {"rot3+f+c", {0, 1, 2, 6, 7, 8}, false, false, Lens::fitted};
        case Oracle::metric_lens:
            return {"metric6+f+c", {0, 1, 2, 3, 4, 5, 6, 7, 8}, true, false, Lens::fitted};
        case Oracle::rotation_focal_middle:
            return {"rot3+f@mid", {0, 1, 2, 6}, false, false, Lens::fitted_from_middle};
        case Oracle::metric_focal_middle:
            return {"metric6+f@mid", {0, 1, 2, 3, 4, 5, 6}, true, false, Lens::fitted_from_middle};
    }
    return {"", {}, false, false, Lens::known};
}

qzfptz::Aim aim_with(const Model &m, const MasterCamera &cam, const qzfptz::Rect &r) {
    const double u = 0.5 * (to_pixel(r.left, cam.width) + to_pixel(r.right, cam.width));
    const double v = 0.5 * (to_pixel(r.top, cam.height) + to_pixel(r.bottom, cam.height));
    Vec3 c, d;
    if (!m.ray(cam, u, v, &c) || !m.predict(c, &d)) return qzfptz::Aim{0, 0, 10};
    double pan = std::atan2(d.y, d.x) / kDegree;
    if (pan < 0) pan += 360;
    const double tilt = std::atan2(-d.z, std::hypot(d.x, d.y)) / kDegree;
    const int32_t p = static_cast<int32_t>(std::lround(pan * 10)) % 3600;
    return qzfptz::Aim{p, static_cast<int32_t>(std::lround(tilt * 10)), 10};
}

}  // namespace

const char *oracle_name(Oracle o) {
    return recipe(o).name;
}

fptz_sim::Fit oracle_fit(const Installation &in, const std::vector<qzfptz::PointPair> &pairs,
                         Oracle o) {
    const Recipe how = recipe(o);
    Model start = true_model(in);
    // The rotation-only models have no offset, whatever the truth.
    if (!how.offset) start.offset = {0, 0, 0};
    std::vector<Observation> obs;
    for (const qzfptz::PointPair &p : pairs) {
        Observation ob;
        if (!camera_ray(in.master, to_pixel(p.master.x, in.master.width),
                        to_pixel(p.master.y, in.master.height), &ob.camera)) {
            continue;
        }
        ob.click_u = to_pixel(p.master.x, in.master.width);
        ob.click_v = to_pixel(p.master.y, in.master.height);
        ob.read = dome_ray(p.dome.pan / 10.0, p.dome.tilt / 10.0);
        const Vec3 helper = std::fabs(ob.read.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        ob.side1 = normalized(cross(ob.read, helper));
        ob.side2 = cross(ob.read, ob.side1);
        obs.push_back(ob);
    }
    Space space;
    space.pixels = how.pixels;
    space.lens = in.master;
    space.lens.position = {0, 0, 0};
    space.lens.axes = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    // No frame: a click near the edge may be predicted just outside it.
    space.lens.width = space.lens.height = 1 << 20;
    space.lens_in_place = in.master;
    std::vector<int> free = how.free;
    const bool plain_pinhole = in.master.kind == MasterKind::fixed && in.master.pinhole.sphere <= 0;
    if (plain_pinhole && how.lens != Lens::known) {
        start.focal = in.master.pinhole.focal;
        start.cx = in.master.pinhole.cx;
        start.cy = in.master.pinhole.cy;
        if (how.lens == Lens::fitted_from_middle) {
            start.cx = in.master.width / 2.0;
            start.cy = in.master.height / 2.0;
        }
    } else {
        // Only a plain pinhole's lens is fitted; others stay as known.
        free.erase(std::remove_if(free.begin(), free.end(), [](int i) { return i >= 6; }),
                   free.end());
    }
    const Model m = fit(start, obs, space, free);
    const MasterCamera cam = in.master;
    fptz_sim::Fit f;
    f.aim = [m, cam](const qzfptz::Rect &r) { return aim_with(m, cam, r); };
    return f;
}

fptz_sim::Fit perfect_whole_pixel_fit(const Installation &in) {
    const Model m = true_model(in);
    const MasterCamera cam = in.master;
    fptz_sim::Fit f;
    f.aim = [m, cam](const qzfptz::Rect &r) { return aim_with(m, cam, r); };
    return f;
}

}  // namespace study
