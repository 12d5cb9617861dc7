#include "sim_trial.h"

#include <algorithm>
#include <cmath>

#include "sim_scene_points.h"
#include "sim_target_shape.h"

namespace fptz_sim {

namespace {

constexpr double kMaxSceneHeight = 1.8;
constexpr int kCandidates = 12;   // best-candidate sampling for spread pairs
constexpr int kMaxDraws = 20000;  // give up on an installation that sees no ground
constexpr double kHalfCube = 0.4;

// Inside the usable picture: the lens circle (fisheye) or the frame with
// a small margin, the scene point within range and below both cameras.
bool usable(const Installation &in, const Scenario &s, double u, double v, double z, Vec3 *p) {
    const MasterCamera &m = in.master;
    if (m.kind == MasterKind::fisheye) {
        const double rho = std::hypot(u - m.fisheye.cx, v - m.fisheye.cy) / m.fisheye.radius;
        if (rho > 0.95) return false;
    } else {
        const double margin = 0.02 * m.width;
        // The margin comes from the width on both axes: a 1920-pixel-wide picture loses 38.4
        // pixels at top and bottom too.
        if (u < margin || v < margin || u > m.width - margin || v > m.height - margin) return false;
    }
    if (!m.back_project(u, v, z, p)) return false;
    if (std::hypot(p->x - m.position.x, p->y - m.position.y) > s.max_range) return false;
    return p->z < in.dome.position.z - 0.2;
}

// A random usable picture point (u, v) with its scene point at a height
// drawn as the scenario says; inside the disc (cu, cv, radius) if radius > 0,
// and inside the third if one is given.
bool draw_point(const Installation &in, const Scenario &s, bool heights, Rng &rng, double cu,
                double cv, double radius, double *u, double *v, Vec3 *p,
                const PictureThird *third = nullptr) {
    const MasterCamera &m = in.master;
    for (int i = 0; i < kMaxDraws; ++i) {
        double a = 0, b = 0;
        if (radius > 0) {
            const double r = radius * std::sqrt(rng.uniform());
            const double t = rng.uniform(0, 2 * kPi);
            a = cu + r * std::cos(t);
            b = cv + r * std::sin(t);
        } else {
            a = rng.uniform(0, m.width - 1);
            b = rng.uniform(0, m.height - 1);
        }
        const double z = heights ? rng.uniform(0, kMaxSceneHeight) : 0.0;
        if (third && !third->contains(m, a, b)) continue;
        if (usable(in, s, a, b, z, p)) {
            *u = a;
            *v = b;
            return true;
        }
    }
    return false;
}

// A person, vehicle or object standing at `foot`, boxed as a detector
// boxes it; false when the master does not see all of it.
bool standing_target(const MasterCamera &m, const Scenario &s, Vec3 foot, Rng &rng, Target *out) {
    const StandingShape shape = draw_standing_shape(foot, rng);
    PixelBox tight;
    const bool seen = tight_box(m, shape, &tight);
    // The detector's jitter is drawn whether or not the target is kept.
    const qzfptz::Rect rect = detector_rect(m, tight, s.box_margin_px, s.box_jitter_px, rng);
    if (!seen) return false;
    out->world = shape.point_at(s.aim_fraction);
    out->rect = rect;
    out->height_m = shape.height;
    out->given_height_m = s.target_height_given ? shape.height : 0;
    out->aim_fraction = s.aim_fraction;
    out->standing = true;
    return true;
}

}  // namespace

int32_t click_pixel(double exact, double noise, int32_t size, Rng &rng) {
    const double g = rng.gaussian();
    const long p = std::lround(exact + noise * g);
    return static_cast<int32_t>(std::min<long>(std::max<long>(p, 0), size - 1));
}

bool usable_scene_point(const Installation &in, const Scenario &s, Vec3 p, double *u, double *v) {
    if (!in.master.project(p, u, v)) return false;
    Vec3 back;
    // The same test as for ground points, at the point's own height.
    return usable(in, s, *u, *v, p.z, &back);
}

int32_t pixel_to_norm(int32_t p, int32_t size) {
    // Pixel 7 of 1920 gives 57344 / 1920 = 29.87, rounded up to 30, which converts back to 7; 29
    // would give 6. The product needs 64 bits for large p.
    const int64_t n = static_cast<int64_t>(p) * 8192;
    // Ceiling division, for negative values too.
    const int64_t q = n >= 0 ? (n + size - 1) / size : -((-n) / size);
    return static_cast<int32_t>(q);
}

bool target_rect(const MasterCamera &m, Vec3 world, qzfptz::Rect *rect) {
    double u = 0, v = 0;
    if (!m.project(world, &u, &v)) return false;
    const long cu = std::lround(u), cv = std::lround(v);
    // Half extents start at 2 pixels, so a distant target still gets a rectangle with some area.
    double hw = 2, hh = 2;
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{world.x + ((k & 1) ? kHalfCube : -kHalfCube),
                          world.y + ((k & 2) ? kHalfCube : -kHalfCube),
                          world.z + ((k & 4) ? kHalfCube : -kHalfCube)};
        double a = 0, b = 0;
        // A corner out of view is skipped, and the rectangle rests on the corners that do project.
        if (!m.project(corner, &a, &b)) continue;
        hw = std::max(hw, std::fabs(a - u));
        hh = std::max(hh, std::fabs(b - v));
    }
    // Centre and half extents are rounded separately, then applied equally to both sides. A centre
    // of 100.4 with half width 11.7 gives pixels 88 to 112, still centred on 100. Edges may fall
    // outside the picture.
    const long w = std::lround(hw), h = std::lround(hh);
    rect->left = static_cast<int16_t>(pixel_to_norm(static_cast<int32_t>(cu - w), m.width));
    rect->right = static_cast<int16_t>(pixel_to_norm(static_cast<int32_t>(cu + w), m.width));
    rect->top = static_cast<int16_t>(pixel_to_norm(static_cast<int32_t>(cv - h), m.height));
    rect->bottom = static_cast<int16_t>(pixel_to_norm(static_cast<int32_t>(cv + h), m.height));
    return true;
}

Trial trial_for(const Installation &in, const Scenario &s, Rng &rng) {
    Trial t;
    t.installation = in;
    const MasterCamera &m = in.master;
    // Bunched pairs lie within a disc a fifth of the picture's size across.
    double cu = 0, cv = 0, radius = 0;
    if (s.bunched) {
        Vec3 p;
        draw_point(in, s, false, rng, 0, 0, 0, &cu, &cv, &p);
        radius = 0.2 * std::min(m.width, m.height);
    }
    // Pairs kept to one third of the picture, spread inside it.
    PictureThird third;
    if (s.bunched_third) {
        Rng third_rng(third_seed(rng));
        third = draw_third(m, third_rng);
    }
    std::vector<double> us, vs;
    for (int i = 0; i < s.pairs; ++i) {
        // Spread: of a few candidates, the one farthest from the pairs so far.
        double best_u = 0, best_v = 0, best_gap = -1;
        Vec3 best_p;
        const int candidates = s.bunched ? 1 : kCandidates;
        for (int c = 0; c < candidates; ++c) {
            double u = 0, v = 0;
            Vec3 p;
            if (!draw_point(in, s, s.pairs_at_heights, rng, cu, cv, radius, &u, &v, &p,
                            s.bunched_third ? &third : nullptr)) {
                continue;
            }
            double gap = 1e300;
            for (size_t j = 0; j < us.size(); ++j)
                gap = std::min(gap, std::hypot(u - us[j], v - vs[j]));
            if (gap > best_gap) {
                best_gap = gap;
                best_u = u;
                best_v = v;
                best_p = p;
            }
        }
        if (best_gap < 0) break;
        us.push_back(best_u);
        vs.push_back(best_v);
        t.pair_points.push_back(best_p);
        qzfptz::PointPair pair;
        pair.master.x = pixel_to_norm(click_pixel(best_u, s.click_noise_px, m.width, rng), m.width);
        pair.master.y =
            pixel_to_norm(click_pixel(best_v, s.click_noise_px, m.height, rng), m.height);
        in.dome.reading(best_p, &pair.dome.pan, &pair.dome.tilt);
        t.pairs.push_back(pair);
    }
    t.pair_off_ground.assign(t.pairs.size(), false);
    if (s.off_ground_max > 0) {
        Rng off(off_ground_seed(rng));
        place_off_ground_pairs(s, &t, off);
    }
    for (int i = 0; i < s.targets; ++i) {
        double u = 0, v = 0;
        Target target;
        if (s.target_kind == TargetKind::standing) {
            Vec3 foot;
            if (!draw_point(in, s, false, rng, 0, 0, 0, &u, &v, &foot)) break;
            if (!standing_target(m, s, foot, rng, &target)) continue;
        } else {
            if (!draw_point(in, s, s.targets_at_heights, rng, 0, 0, 0, &u, &v, &target.world))
                break;
            if (!target_rect(m, target.world, &target.rect)) continue;
        }
        t.targets.push_back(target);
    }
    return t;
}

Trial draw_trial(const Scenario &s, uint64_t seed) {
    Rng rng(seed);
    const Installation in = draw_installation(s, rng);
    return trial_for(in, s, rng);
}

}  // namespace fptz_sim
