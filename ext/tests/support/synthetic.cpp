/*
 * Turns a described camera and dome into exact calibration data, so that a fit can be judged
 * against a known truth. camera_axes gives the view frame shared by project (world to pixel) and
 * ground_point (picture position to ground), and dome_truth gives the direction that dome_reading
 * rounds. spread_pairs joins them: a drawn picture position goes down to the ground and back to a
 * pixel, and the dome is read at that same ground point. The Rng passed along is the one changing
 * state, so the order and number of draws decide what follows in a run.
 */
#include "support/synthetic.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace ext_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 scale(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The camera's axes in the world: x right and y down in the picture, z
// along the view.
struct Axes {
    Vec3 x, y, z;
};

// Both branches return a right-handed orthonormal frame with x cross y equal to z, which lets
// project take coordinates by dot products alone. At heading 0 without lean the fisheye gets x (1,
// 0, 0), y (0, -1, 0) and z (0, 0, -1).
Axes camera_axes(const Installation &inst) {
    if (inst.fisheye) {
        const Vec3 z0{0, 0, -1};
        const Vec3 x{std::cos(inst.heading), std::sin(inst.heading), 0};
        const Vec3 y0 = cross(z0, x);
        // Leaning turns the axis toward the picture's y axis, about x.
        const double c = std::cos(inst.fisheye_lean), s = std::sin(inst.fisheye_lean);
        const Vec3 z = add(scale(z0, c), scale(y0, s));
        const Vec3 y = add(scale(y0, c), scale(z0, -s));
        return {x, y, z};
    }
    const Vec3 forward{std::cos(inst.heading) * std::cos(inst.tilt),
                       std::sin(inst.heading) * std::cos(inst.tilt), -std::sin(inst.tilt)};
    // Horizontal whatever the tilt, so the picture is level until roll turns right and down
    // together about the view axis.
    const Vec3 right0{std::sin(inst.heading), -std::cos(inst.heading), 0};
    const Vec3 down0 = cross(forward, right0);
    const double c = std::cos(inst.roll), s = std::sin(inst.roll);
    const Vec3 right = add(scale(right0, c), scale(down0, s));
    const Vec3 down = add(scale(down0, c), scale(right0, -s));
    return {right, down, forward};
}

// Fraction rho of the lens radius at which the polynomial gives elevation
// e (decidegrees): the root of c2 rho^2 + c1 rho + c0 - 100 e in [0, 2].
bool rho_of_elevation(const Installation &inst, double e, double *rho) {
    const double a = inst.c2, b = inst.c1, c = inst.c0 - 100 * e;
    if (a == 0) {
        *rho = -c / b;
    } else {
        // The root wanted is the smallest one that is not negative, the first place from the
        // centre outward where the polynomial reaches e. With the default coefficients, elevation
        // 0 gives about 0.967 and -20.9, so 0.967 is taken; a negative discriminant means e is not
        // reached at all.
        const double disc = b * b - 4 * a * c;
        if (disc < 0) return false;
        const double r1 = (-b + std::sqrt(disc)) / (2 * a);
        const double r2 = (-b - std::sqrt(disc)) / (2 * a);
        *rho = (r1 >= 0 && (r1 <= r2 || r2 < 0)) ? r1 : r2;
    }
    // Two negative roots fail here, and 2 itself is already out of range. rho has been written by
    // then, so callers must go by the return value.
    return *rho >= 0 && *rho < 2;
}

}  // namespace

uint64_t Rng::next() {
    // The state just counts up by an odd constant and so passes through all 2^64 values before
    // repeating; the mixing below works on a copy and does not feed back.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // The top 53 bits times 2^-53 fit a double exactly, so the largest result is 1 - 2^-53 and 1
    // is not reached.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::gauss() {
    // Moves the range from [0, 1) to (0, 1], since log(0) would make the result infinite. The sine
    // partner of the pair is dropped, so a call costs exactly two draws and keeps nothing for the
    // next.
    const double u1 = 1.0 - uniform();
    const double u2 = uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
}

Installation random_installation(Rng &rng, bool fisheye, Vec3 offset) {
    Installation inst;
    inst.fisheye = fisheye;
    inst.dome_offset = offset;
    if (fisheye) {
        inst.width = inst.height = 2048;
    }
    // The draw order is part of what a seed means: two draws for a fisheye, seven for a fixed
    // camera. Reordering or adding one changes the installation and all that is later drawn from
    // the same rng.
    inst.heading = rng.uniform(0, 2 * kPi);
    inst.dome_heading = rng.uniform(0, 2 * kPi);
    if (!fisheye) {
        inst.tilt = rng.uniform(20, 40) * kPi / 180;
        inst.roll = rng.uniform(-0.01, 0.01);
        inst.focal = rng.uniform(1000, 1400);
        inst.principal_x = 960 + rng.uniform(-15, 15);
        inst.principal_y = 540 + rng.uniform(-15, 15);
    }
    return inst;
}

void configure(void *memory, const Installation &inst) {
    QZFPTZ_CONFIG c;
    std::memset(&c, 0, sizeof c);
    // Starts from the instance's current settings, so fields not assigned below keep their values.
    QZFPTZ_get_config(memory, &c);
    c.image_width = inst.width;
    c.image_height = inst.height;
    c.custom_optics = 1;
    c.video_width = inst.width;
    c.video_height = inst.height;
    c.lens_kind = 0;
    c.lens_radius = -1;
    c.lens_scale = -1;
    c.camera_kind = inst.fisheye ? QZFPTZ_CAMERA_FISHEYE : 1;
    // Lens centre and radius go over in 8192ths of the picture: 1024 of 2048 pixels becomes 4096,
    // a radius of 1000 becomes 4000. The real lens and the centre error are not passed on, so the
    // library knows only the nominal camera.
    c.fisheye_cx = static_cast<int32_t>(std::lround(inst.lens_cx * 8192 / inst.width));
    c.fisheye_cy = static_cast<int32_t>(std::lround(inst.lens_cy * 8192 / inst.height));
    c.fisheye_radius = static_cast<int32_t>(std::lround(inst.lens_radius * 8192 / inst.height));
    c.fisheye_c2 = inst.c2;
    c.fisheye_c1 = inst.c1;
    c.fisheye_c0 = inst.c0;
    QZFPTZ_set_config(memory, &c);
}

void master_axes(const Installation &inst, Vec3 *x, Vec3 *y, Vec3 *z) {
    const Axes a = camera_axes(inst);
    *x = a.x;
    *y = a.y;
    *z = a.z;
}

Vec3 master_position(const Installation &inst) {
    return {0, 0, inst.mount_height};
}

Vec3 dome_position(const Installation &inst) {
    return add(master_position(inst), inst.dome_offset);
}

bool project(const Installation &inst, Vec3 p, double *x, double *y) {
    const Axes a = camera_axes(inst);
    const Vec3 v = sub(p, master_position(inst));
    const double cx = dot(v, a.x), cy = dot(v, a.y), cz = dot(v, a.z);
    if (inst.fisheye) {
        // atan2 stays correct past 90 degrees, where cz turns negative but a fisheye may still see
        // the point.
        const double off_axis = std::atan2(std::sqrt(cx * cx + cy * cy), cz);
        double rho = 0;
        if (inst.lens.kind == RealLens::Kind::fisheye) {
            if (off_axis > inst.lens.half_fov) return false;
            rho = fisheye_rho(inst.lens, off_axis);
        } else if (!rho_of_elevation(inst, 900 - off_axis * 1800 / kPi, &rho)) {
            return false;
        }
        const double r = std::sqrt(cx * cx + cy * cy);
        // On the axis the azimuth is undefined and r is 0; the point then falls on the circle's
        // centre instead of dividing by zero.
        const double px = r > 0 ? rho * inst.lens_radius * cx / r : 0;
        const double py = r > 0 ? rho * inst.lens_radius * cy / r : 0;
        *x = inst.lens_cx + inst.centre_error_x + px;
        *y = inst.lens_cy + inst.centre_error_y + py;
        return true;
    }
    // A point beside or behind a fixed camera would otherwise divide by zero or appear mirrored in
    // the picture.
    if (cz <= 0) return false;
    double nx = cx / cz, ny = cy / cz;
    if (inst.lens.kind == RealLens::Kind::brown || inst.lens.kind == RealLens::Kind::division ||
        inst.lens.kind == RealLens::Kind::sphere) {
        const double r = std::sqrt(nx * nx + ny * ny);
        // Past the radius where the polynomial turns back the lens sees
        // nothing of it.
        const double h = 1e-6 * (r + 1);
        if (distorted_radius(inst.lens, r + h) <= distorted_radius(inst.lens, r)) return false;
        const double s = r > 0 ? distorted_radius(inst.lens, r) / r : 1;
        nx *= s;
        ny *= s;
    }
    *x = inst.principal_x + inst.focal * nx;
    *y = inst.principal_y + inst.focal * ny;
    return *x >= 0 && *x < inst.width && *y >= 0 && *y < inst.height;
}

bool ground_point(const Installation &inst, double a, double b, Vec3 *out) {
    const Axes ax = camera_axes(inst);
    Vec3 dir{};
    if (inst.fisheye) {
        const double rho = a;
        // The inverse of rho_of_elevation, in degrees here because of the 100 and 10 together: rho
        // 1 gives e of about -32 decidegrees, which is 93.2 degrees off the axis. Looking straight
        // down, that ray points above the horizon and is refused below.
        const double e = (inst.c2 * rho * rho + inst.c1 * rho + inst.c0) / 100.0;
        const double off_axis = inst.lens.kind == RealLens::Kind::fisheye
                                    ? fisheye_theta(inst.lens, rho)
                                    : (900 - e) * kPi / 1800;
        dir =
            add(scale(ax.z, std::cos(off_axis)),
                scale(add(scale(ax.x, std::cos(b)), scale(ax.y, std::sin(b))), std::sin(off_axis)));
    } else {
        const double px = a * inst.width, py = b * inst.height;
        double nx = (px - inst.principal_x) / inst.focal, ny = (py - inst.principal_y) / inst.focal;
        if (inst.lens.kind == RealLens::Kind::brown || inst.lens.kind == RealLens::Kind::division ||
            inst.lens.kind == RealLens::Kind::sphere) {
            // Undoes the lens: d is the radius in the real picture and ideal_radius gives the
            // pinhole radius, the opposite way to project.
            const double d = std::sqrt(nx * nx + ny * ny);
            const double s = d > 0 ? ideal_radius(inst.lens, d) / d : 1;
            nx *= s;
            ny *= s;
        }
        dir = add(ax.z, add(scale(ax.x, nx), scale(ax.y, ny)));
    }
    // Rays that are level, rise or barely fall have no usable ground point. The fixed camera's dir
    // is not of unit length, which does no harm as its length cancels in the scaling below.
    if (dir.z >= -1e-3) return false;
    // Stretches the ray until it has dropped by the mounting height: 5 m with dir.z of -0.5 gives
    // s = 10 and ends at z = 0. A point refused for its range has still been written to out.
    const double s = inst.mount_height / -dir.z;
    *out = add(master_position(inst), scale(dir, s));
    return std::sqrt(out->x * out->x + out->y * out->y) <= inst.max_range;
}

void dome_truth(const Installation &inst, Vec3 p, double *ray) {
    // The point must not coincide with the dome, as the result is divided by its distance.
    const Vec3 w = sub(p, dome_position(inst));
    // The pan axis (down) leant by the base, the pan zero kept square to it.
    const double cl = std::cos(inst.base_lean), sl = std::sin(inst.base_lean);
    const Vec3 z{sl * std::cos(inst.base_lean_heading), sl * std::sin(inst.base_lean_heading), -cl};
    const Vec3 x0{std::cos(inst.dome_heading), std::sin(inst.dome_heading), 0};
    Vec3 x = x0;
    if (inst.base_lean != 0) {
        // Removes the part of x0 along the leant axis and restores unit length, so that x, y and z
        // stay orthonormal.
        x = sub(x0, scale(z, dot(x0, z)));
        x = scale(x, 1 / std::sqrt(dot(x, x)));
    }
    const Vec3 y = scale(cross(z, x), inst.pan_sense);
    const double n = std::sqrt(dot(w, w));
    ray[0] = dot(w, x) / n;
    ray[1] = dot(w, y) / n;
    ray[2] = dot(w, z) / n;
}

void dome_reading(const Installation &inst, Vec3 p, int32_t *pan, int32_t *tilt) {
    double r[3];
    dome_truth(inst, p, r);
    double pd = std::atan2(r[1], r[0]) * 1800 / kPi;
    if (pd < 0) pd += 3600;
    int32_t pi = static_cast<int32_t>(std::lround(pd));
    // Rounding can reach a full turn: 3599.7 becomes 3600, which has to read as 0 to keep pan in 0
    // to 3599.
    if (pi >= 3600) pi -= 3600;
    *pan = pi;
    *tilt = static_cast<int32_t>(std::lround(std::asin(r[2]) * 1800 / kPi));
}

void reading_ray(int32_t pan, int32_t tilt, double *ray) {
    const double p = pan * kPi / 1800, t = tilt * kPi / 1800;
    ray[0] = std::cos(t) * std::cos(p);
    ray[1] = std::cos(t) * std::sin(p);
    ray[2] = std::sin(t);
}

double angle_between_deg(const double *a, const double *b) {
    const Vec3 u{a[0], a[1], a[2]}, v{b[0], b[1], b[2]};
    const Vec3 c = cross(u, v);
    // Uses sine and cosine together because acos loses precision for the tiny angles compared
    // here; the inputs need not be of unit length.
    return std::atan2(std::sqrt(dot(c, c)), dot(u, v)) * 180 / kPi;
}

int32_t to_norm(double px, int32_t size) {
    return static_cast<int32_t>(std::lround(px * 8192 / size));
}

void random_picture_position(const Installation &inst, Rng &rng, double *a, double *b) {
    // The share of the circle within radius rho is rho squared, hence the square root: half the
    // radius holds a quarter of the draws.
    if (inst.fisheye) {
        // Uniform over the lens circle's area.
        *a = std::sqrt(rng.uniform());
        *b = rng.uniform(0, 2 * kPi);
    } else {
        *a = rng.uniform();
        *b = rng.uniform();
    }
}

Pairs spread_pairs(const Installation &inst, int32_t count, double noise_px, Rng &rng) {
    // Both gauss calls run even with noise 0, so the same seed gives the same ground points at any
    // noise level.
    return spread_pairs(
        inst, count,
        [noise_px](Rng &r, double *dx, double *dy) {
            *dx = noise_px * r.gauss();
            *dy = noise_px * r.gauss();
        },
        rng);
}

Pairs spread_pairs(const Installation &inst, int32_t count, const ClickError &click_error,
                   Rng &rng) {
    Pairs out;
    std::vector<double> px, py;
    // The round limit ends the search when the usable picture yields too few points; the result
    // can then hold fewer than count pairs.
    for (int32_t k = 0; out.count() < count && k < 1000 * count; ++k) {
        double best_x = 0, best_y = 0, best_d = -1;
        Vec3 best{};
        for (int c = 0; c < 12; ++c) {
            double a = 0, b = 0, x = 0, y = 0;
            Vec3 g{};
            random_picture_position(inst, rng, &a, &b);
            if (!ground_point(inst, a, b, &g) || !project(inst, g, &x, &y)) continue;
            // Squared distances are enough for ranking. With no earlier pair they all stay at
            // 1e300, so the first visible candidate wins the first round.
            double nearest = 1e300;
            for (size_t i = 0; i < px.size(); ++i) {
                const double d = (px[i] - x) * (px[i] - x) + (py[i] - y) * (py[i] - y);
                if (d < nearest) nearest = d;
            }
            if (nearest > best_d) {
                best_d = nearest;
                best = g;
                best_x = x;
                best_y = y;
            }
        }
        if (best_d < 0) continue;
        // The position without click error is remembered, so the spacing does not depend on the
        // noise.
        px.push_back(best_x);
        py.push_back(best_y);
        double dx = 0, dy = 0;
        click_error(rng, &dx, &dy);
        const double x = std::round(best_x + dx);
        const double y = std::round(best_y + dy);
        int32_t pan = 0, tilt = 0;
        // Read from the true ground point, not the moved click, so the click error stays on the
        // master's side of the pair.
        dome_reading(inst, best, &pan, &tilt);
        out.x.push_back(to_norm(x, inst.width));
        out.y.push_back(to_norm(y, inst.height));
        out.pan.push_back(pan);
        out.tilt.push_back(tilt);
        out.world.push_back(best);
    }
    return out;
}

}  // namespace ext_test
