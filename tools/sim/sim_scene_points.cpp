/*
 * Moves some of a trial's pairs off the ground by rejection sampling. A picture point is projected
 * back to the ground to find the surface's foot, then points on that surface are drawn until one
 * is usable, and the pair is rewritten from it. The file also draws the third of the picture that
 * pairs keep to, and derives separate seeds for both jobs from the trial's generator without
 * advancing it.
 */
#include "sim_scene_points.h"

#include <algorithm>
#include <cmath>

namespace fptz_sim {

namespace {

constexpr double kWallHalfLength = 4;  // metres either side of its foot
constexpr double kPlatformHalfLength = 1.5, kPlatformHalfWidth = 1.0;
constexpr int kSurfaceTries = 200;
constexpr int kPointTries = 400;

// A surface whose middle the master sees: its foot a usable ground point.
bool draw_surface(const Scenario &s, const Installation &in, bool wall, Rng &rng,
                  OffGroundSurface *out) {
    const MasterCamera &m = in.master;
    for (int i = 0; i < kSurfaceTries; ++i) {
        // Drawing in the picture rather than on the ground puts the foot where the master looks.
        // The heading is drawn before the rejections below, so each try takes three draws.
        const double a = rng.uniform(0, m.width - 1), b = rng.uniform(0, m.height - 1);
        const double heading = rng.uniform(0, 2 * kPi);
        Vec3 foot;
        if (!m.back_project(a, b, 0, &foot)) continue;
        double u = 0, v = 0;
        if (!usable_scene_point(in, s, foot, &u, &v)) continue;
        out->wall = wall;
        out->foot = foot;
        out->heading_rad = heading;
        return true;
    }
    return false;
}

}  // namespace

Vec3 OffGroundSurface::point(double along, double across) const {
    const double c = std::cos(heading_rad), n = std::sin(heading_rad);
    // On a wall `across` is the z coordinate itself, not an offset from foot.z. On a platform it
    // runs at 90 degrees to the heading.
    if (wall) return {foot.x + along * c, foot.y + along * n, across};
    return {foot.x + along * c - across * n, foot.y + along * n + across * c, kPlatformHeight};
}

bool PictureThird::contains(const MasterCamera &m, double u, double v) const {
    switch (part) {
        case Part::strip:
            // Half-open bounds make neighbouring strips meet without overlap: in a picture 1920
            // wide, index 1 takes 640 <= u < 1280.
            return u >= index * m.width / 3.0 && u < (index + 1) * m.width / 3.0;
        case Part::band:
            return v >= index * m.height / 3.0 && v < (index + 1) * m.height / 3.0;
        case Part::sector: {
            double a = std::atan2(v - m.fisheye.cy, u - m.fisheye.cx) - start_rad;
            a = std::fmod(a, 2 * kPi);
            // fmod keeps the sign of its input, so a negative angle needs one more turn. A point
            // at -170 degrees with the sector starting at 300 gives -470, then -110, then 250,
            // which is outside the 120-degree sector.
            if (a < 0) a += 2 * kPi;
            return a < 2 * kPi / 3;
        }
    }
    return false;
}

PictureThird draw_third(const MasterCamera &m, Rng &rng) {
    const double x = rng.uniform();
    PictureThird t;
    if (m.kind == MasterKind::fisheye) {
        t.part = PictureThird::Part::sector;
        t.start_rad = 2 * kPi * x;
        return t;
    }
    // The top band of a camera tilted down holds mostly the far distance,
    // past the range pairs are clicked at: not offered.
    const int pick = std::min(4, static_cast<int>(5 * x));
    // Picks 0 to 2 are the strips, while 3 and 4 become bands 1 and 2. For example x = 0.7 gives
    // pick 3, the middle band.
    t.part = pick < 3 ? PictureThird::Part::strip : PictureThird::Part::band;
    t.index = pick < 3 ? pick : pick - 2;
    return t;
}

uint64_t third_seed(const Rng &rng) {
    // The constant differs from the one in off_ground_seed, so the two streams differ even when
    // both are taken from the same generator state.
    uint64_t s = rng.fork_seed() ^ 0x6f6e657468697264ULL;  // "onethird"
    return splitmix64(&s);
}

uint64_t off_ground_seed(const Rng &rng) {
    uint64_t s = rng.fork_seed() ^ 0x6f66662d67726e64ULL;  // "off-grnd"
    return splitmix64(&s);
}

void place_off_ground_pairs(const Scenario &s, Trial *t, Rng &rng) {
    const Installation &in = t->installation;
    const MasterCamera &m = in.master;
    const int n = static_cast<int>(t->pairs.size());
    const int span = std::max(0, s.off_ground_max - s.off_ground_min);
    // Both limits can be drawn: with 2 and 4 the span is 2 and the draw adds 0, 1 or 2. The result
    // is capped at the number of pairs.
    const int want = std::min(
        n, s.off_ground_min + std::min(span, static_cast<int>(rng.uniform() * (span + 1))));
    const bool wall = s.off_ground == OffGround::wall ||
                      (s.off_ground == OffGround::either && rng.uniform() < 0.5);
    // Which pairs: a random order of them all, the first `want` taken.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    // A Fisher-Yates shuffle from the end down; the min keeps j within 0 to i.
    for (int i = n - 1; i > 0; --i) {
        const int j = std::min(i, static_cast<int>(rng.uniform() * (i + 1)));
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    OffGroundSurface surface;
    // Returning here leaves every pair as it was.
    if (want == 0 || !draw_surface(s, in, wall, rng, &surface)) return;
    for (int k = 0; k < want; ++k) {
        const size_t i = static_cast<size_t>(order[static_cast<size_t>(k)]);
        for (int tries = 0; tries < kPointTries; ++tries) {
            const Vec3 p =
                wall ? surface.point(rng.uniform(-kWallHalfLength, kWallHalfLength),
                                     rng.uniform(kWallLowest, kWallHighest))
                     : surface.point(rng.uniform(-kPlatformHalfLength, kPlatformHalfLength),
                                     rng.uniform(-kPlatformHalfWidth, kPlatformHalfWidth));
            double u = 0, v = 0;
            if (!usable_scene_point(in, s, p, &u, &v)) continue;
            qzfptz::PointPair &pair = t->pairs[i];
            // The click noise goes on the master's pixel only; the dome's reading below is taken
            // for the scene point p itself.
            pair.master.x = pixel_to_norm(click_pixel(u, s.click_noise_px, m.width, rng), m.width);
            pair.master.y =
                pixel_to_norm(click_pixel(v, s.click_noise_px, m.height, rng), m.height);
            in.dome.reading(p, &pair.dome.pan, &pair.dome.tilt);
            // pair_points and pair_off_ground run parallel to pairs, so they must be updated at
            // the same index whenever a pair is replaced.
            t->pair_points[i] = p;
            t->pair_off_ground[i] = true;
            break;
        }
    }
}

}  // namespace fptz_sim
