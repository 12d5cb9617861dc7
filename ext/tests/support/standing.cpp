/*
 * Builds upright solids on a synthetic installation's ground, turns them into picture boxes and
 * asks the extension where to aim for them. A solid becomes a cloud of surface points, whose
 * projected extent is the tight box; margin, jitter and clamping then make the detector's box.
 * That box goes to locate in norm units, and the returned reading is scored against the true
 * direction of a world point. Random choices all draw from the caller's Rng, so adding, removing
 * or reordering draws changes every later target and box of a seeded run.
 */
#include "support/standing.h"

#include <algorithm>
#include <cmath>

namespace ext_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points of the solid's surface, dense enough that their picture extent is
// the solid's to a small part of a pixel.
std::vector<Vec3> surface_points(const StandingTarget &t) {
    std::vector<Vec3> out;
    const Vec3 f = t.foot;
    if (t.solid == Solid::cylinder) {
        for (int k = 0; k <= 16; ++k) {
            const double z = f.z + t.height * k / 16.0;
            for (int j = 0; j < 96; ++j) {
                const double a = 2 * kPi * j / 96.0;
                out.push_back({f.x + t.radius * std::cos(a), f.y + t.radius * std::sin(a), z});
            }
        }
    } else if (t.solid == Solid::ellipsoid) {
        // The centre sits at half height, so the solid touches the ground at lat = 0 and reaches
        // its full height at lat = pi. With height 1.8, k = 16 gives the full radius at 0.9 above
        // the foot.
        const double c = 0.5 * t.height;
        for (int k = 0; k <= 32; ++k) {
            const double lat = kPi * k / 32.0;
            for (int j = 0; j < 96; ++j) {
                const double a = 2 * kPi * j / 96.0;
                const double s = std::sin(lat);
                out.push_back({f.x + t.radius * s * std::cos(a), f.y + t.radius * s * std::sin(a),
                               f.z + c - c * std::cos(lat)});
            }
        }
    } else {
        const double ca = std::cos(t.yaw), sa = std::sin(t.yaw);
        const double hl = t.half_length, hw = t.radius;
        // Bit 0 of i picks the end along the length, bit 1 the side and bit 2 the top. Corner 5
        // (binary 101) is the front end, the negative side, at full height.
        auto corner = [&](int i) {
            const double u = (i & 1) ? hl : -hl, v = (i & 2) ? hw : -hw;
            const double z = (i & 4) ? t.height : 0;
            return Vec3{f.x + u * ca - v * sa, f.y + u * sa + v * ca, f.z + z};
        };
        // The twelve edges: corners differing in one bit.
        for (int i = 0; i < 8; ++i) {
            for (int bit = 1; bit < 8; bit <<= 1) {
                // Only the end with the bit clear starts an edge; without this each edge would be
                // sampled twice, 24 runs instead of 12.
                if (i & bit) continue;
                const Vec3 a = corner(i), b = corner(i | bit);
                for (int k = 0; k <= 48; ++k) {
                    const double s = k / 48.0;
                    out.push_back(
                        {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)});
                }
            }
        }
    }
    return out;
}

bool in_view(const Installation &inst, Vec3 p, double *x, double *y) {
    if (!project(inst, p, x, y)) return false;
    // For a fisheye, projecting is not enough: the pixel must also lie within the lens circle, its
    // rim included.
    if (inst.fisheye) {
        return std::hypot(*x - inst.lens_cx, *y - inst.lens_cy) <= inst.lens_radius;
    }
    return true;
}

}  // namespace

Vec3 StandingTarget::at(double fraction) const {
    return {foot.x, foot.y, foot.z + fraction * height};
}

StandingTarget random_standing_target(const Installation &inst, const SceneMix &mix, Rng &rng) {
    StandingTarget t;
    for (int tries = 0; tries < 1000; ++tries) {
        double a = 0, b = 0;
        random_picture_position(inst, rng, &a, &b);
        if (ground_point(inst, a, b, &t.foot)) break;
    }
    // One draw decides the kind by cumulative shares. With the default 0.6 and 0.25, a draw of 0.7
    // is a vehicle (below 0.85) and 0.9 a low object.
    const double kind = rng.uniform();
    if (kind < mix.people) {
        t.solid = rng.uniform() < 0.5 ? Solid::cylinder : Solid::ellipsoid;
        t.height = rng.uniform(1.5, 1.9);
        t.radius = rng.uniform(0.18, 0.3);
    } else if (kind < mix.people + mix.vehicles) {
        t.solid = Solid::vehicle;
        t.height = rng.uniform(1.4, 1.8);
        // Width and length are drawn whole and stored as halves, since the corners are laid out
        // either side of the axis: a 1.8 m wide vehicle has radius 0.9.
        t.radius = 0.5 * rng.uniform(1.6, 1.9);
        t.half_length = 0.5 * rng.uniform(3.6, 5.0);
        t.yaw = rng.uniform(0, 2 * kPi);
    } else {
        t.solid = Solid::cylinder;
        t.height = rng.uniform(0.1, 1.2);
        t.radius = rng.uniform(0.1, 0.35);
    }
    return t;
}

bool tight_box(const Installation &inst, const StandingTarget &t, PixelBox *box) {
    // The box starts inside out, so the first point sets all four sides.
    PixelBox b{1e300, 1e300, -1e300, -1e300};
    for (const Vec3 &p : surface_points(t)) {
        double x = 0, y = 0;
        // One point out of view rejects the whole target, and *box is left as it was.
        if (!in_view(inst, p, &x, &y)) return false;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    *box = b;
    return true;
}

bool detector_box(const Installation &inst, const StandingTarget &t, const BoxStyle &style,
                  Rng &rng, PixelBox *box) {
    PixelBox b{};
    if (!tight_box(inst, t, &b)) return false;
    // The margin is drawn once for all four sides, while the jitter is drawn anew for each edge.
    // With margin 4 and a jitter of 0.5, a left edge at 100.3 becomes round(96.8) = 97.
    const double m = rng.uniform(style.margin_min, style.margin_max);
    auto edge = [&](double v, double out) {
        return std::round(v + out * m + style.jitter_px * rng.gauss());
    };
    PixelBox d{edge(b.left, -1), edge(b.top, -1), edge(b.right, 1), edge(b.bottom, 1)};
    d.left = std::max(d.left, 0.0);
    d.top = std::max(d.top, 0.0);
    d.right = std::min(d.right, inst.width - 1.0);
    d.bottom = std::min(d.bottom, inst.height - 1.0);
    // Clamping and jitter can leave a box without width or height; such a box is refused and *box
    // stays untouched.
    if (!(d.right > d.left) || !(d.bottom > d.top)) return false;
    *box = d;
    return true;
}

int32_t locate_box(Host &host, const QZFPTZ_EXT_BLOCK &block, const PixelBox &box,
                   const BoxAsk &ask, QZFPTZ_LOCATE_RESULT *result, QZFPTZ_EXT_LOCATE_INFO *info) {
    const Installation &inst = host.installation();
    QZFPTZ_EXT_LOCATE_PARAM p = sized<QZFPTZ_EXT_LOCATE_PARAM>();
    p.block = block.bytes;
    p.block_size = block.size;
    p.left = static_cast<int16_t>(to_norm(box.left, inst.width));
    p.right = static_cast<int16_t>(to_norm(box.right, inst.width));
    p.top = static_cast<int16_t>(to_norm(box.top, inst.height));
    p.bottom = static_cast<int16_t>(to_norm(box.bottom, inst.height));
    p.image_width = inst.width;
    p.image_height = inst.height;
    p.aim_flags = ask.flags;
    p.aim_fraction = ask.fraction;
    p.target_height_m = ask.height;
    // The caller's record is zeroed and its size set before the call, so findings of an earlier
    // locate do not survive in it.
    if (info != nullptr) *info = sized<QZFPTZ_EXT_LOCATE_INFO>();
    p.info = info;
    return QZFPTZ_EXT_Locate(host.memory(), &p, result);
}

// Meaningful only for a result of a locate that succeeded; truth is a world point, such as
// StandingTarget::at gives.
double reading_error_deg(const Installation &inst, const QZFPTZ_LOCATE_RESULT &r, Vec3 truth) {
    double want[3], got[3];
    dome_truth(inst, truth, want);
    reading_ray(r.pan, r.tilt, got);
    return angle_between_deg(want, got);
}

}  // namespace ext_test
