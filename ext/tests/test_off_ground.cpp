// Pairs clicked off the ground: points on a wall or a platform among
// ground pairs, drawn in the world and projected through a fisheye lens of
// a projection the library does not model. They are found with their
// heights, not left out as wrong; a real mis-click among them still is.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

constexpr double kPi = 3.14159265358979323846;

// Replaces pair i by a world point, clicked with noise.
bool place(const Installation &inst, Vec3 p, double noise_px, Rng &rng, Pairs *pairs, size_t i) {
    double x = 0, y = 0;
    if (!ext_test::project(inst, p, &x, &y)) return false;
    pairs->x[i] = ext_test::to_norm(std::round(x + noise_px * rng.gauss()), inst.width);
    pairs->y[i] = ext_test::to_norm(std::round(y + noise_px * rng.gauss()), inst.height);
    ext_test::dome_reading(inst, p, &pairs->pan[i], &pairs->tilt[i]);
    pairs->world[i] = p;
    return true;
}

struct Scene {
    Installation inst;
    Pairs pairs;
    std::vector<double> height;  // truth, per pair (0 on the ground)
};

// 8 ground pairs, of which pairs 1 and 4 are moved onto a wall 3-6 m from
// the master (0.8-2.5 m up) and, with platform, pair 6 onto a 1 m platform.
Scene scene_with_off_ground(uint64_t seed, double dome_offset, bool platform = true) {
    Rng rng(seed);
    const double a = rng.uniform(0, 2 * kPi);
    Scene s;
    const double rise = dome_offset > 0 ? rng.uniform(-0.5, 0.5) : 0;
    s.inst = ext_test::random_installation(
        rng, true, {dome_offset * std::cos(a), dome_offset * std::sin(a), rise});
    // An equisolid lens with higher terms, configured as an installer
    // would: the core's curve closest to its projection and field of view.
    s.inst.lens = ext_test::fisheye_lens(rng, 2);
    double residual = 0;
    QZFPTZ_EXT_FisheyeCurveFor(QZFPTZ_EXT_PROJECTION_EQUISOLID,
                               2 * s.inst.lens.half_fov / kPi * 180, &s.inst.c2, &s.inst.c1,
                               &s.inst.c0, &residual);
    s.pairs = ext_test::spread_pairs(s.inst, 8, 2, rng);
    s.height.assign(8, 0);
    const double wall_heading = rng.uniform(0, 2 * kPi);
    const double wall_distance = rng.uniform(3, 6);
    for (size_t i : {size_t{1}, size_t{4}}) {
        for (int tries = 0; tries < 100; ++tries) {
            const double along = rng.uniform(-4, 4), up = rng.uniform(0.8, 2.5);
            const Vec3 p{wall_distance * std::cos(wall_heading) - along * std::sin(wall_heading),
                         wall_distance * std::sin(wall_heading) + along * std::cos(wall_heading),
                         up};
            if (place(s.inst, p, 2, rng, &s.pairs, i)) {
                s.height[i] = up;
                break;
            }
        }
    }
    for (int tries = 0; tries < 100 && platform; ++tries) {
        const double r = rng.uniform(2, 7), h = rng.uniform(0, 2 * kPi);
        if (place(s.inst, {r * std::cos(h), r * std::sin(h), 1.0}, 2, rng, &s.pairs, 6)) {
            s.height[6] = 1.0;
            break;
        }
    }
    return s;
}

// The pairs without those off the ground.
Pairs ground_pairs_of(const Scene &s) {
    Pairs g;
    for (size_t i = 0; i < s.height.size(); ++i) {
        if (s.height[i] != 0) continue;
        g.x.push_back(s.pairs.x[i]);
        g.y.push_back(s.pairs.y[i]);
        g.pan.push_back(s.pairs.pan[i]);
        g.tilt.push_back(s.pairs.tilt[i]);
        g.world.push_back(s.pairs.world[i]);
    }
    return g;
}

// Over many installations with the dome 1-2 m away: the wall and platform
// pairs found off the ground at their heights (within their standard
// error), hardly a ground pair called off the ground or an off-ground one
// left out as wrong, and ground targets located about as well as by the
// ground pairs alone.
TEST(OffGround, WallAndPlatformPairsFoundWithTheirHeights) {
    int found = 0, placed = 0, ground_called_off = 0, left_out_off = 0, shown = 0, runs = 0;
    std::vector<double> with_all, ground_only, blind;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        Scene s = scene_with_off_ground(seed, 1 + static_cast<double>(seed % 3) * 0.5);
        Host host(s.inst);
        const auto run = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, s.inst.mount_height);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << seed;
        const QZFPTZ_EXT_REPORT &r = run.report;
        ++runs;
        shown += r.off_ground_shown;
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            count += r.off_ground[i];
            if (s.height[i] == 0) {
                ground_called_off += r.off_ground[i];
                continue;
            }
            ++placed;
            left_out_off += r.left_out == i ? 1 : 0;
            if (r.off_ground[i] == 0) continue;
            ++found;
            EXPECT_NEAR(r.off_ground_height_m[i], s.height[i],
                        4 * r.off_ground_height_sd_m[i] + 0.1)
                << seed << " pair " << i;
        }
        EXPECT_EQ(r.off_ground_count, count) << seed;
        EXPECT_EQ(r.used_count + count + (r.left_out >= 0 ? 1 : 0), 8) << seed;
        const auto alone =
            host.calibrate(ground_pairs_of(s), QZFPTZ_EXT_MODEL_AUTO, s.inst.mount_height);
        ASSERT_EQ(alone.status, QZFPTZ_EXT_OK) << seed;
        // Without the mounting height nothing can be told off the ground.
        const auto unaware = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, 0);
        ASSERT_EQ(unaware.status, QZFPTZ_EXT_OK) << seed;
        Rng targets_rng(seed * 7919);
        for (const Vec3 &t : ext_test::ground_targets(s.inst, 40, targets_rng)) {
            const double a = host.locate_error(run.block, t);
            const double b = host.locate_error(alone.block, t);
            const double c = host.locate_error(unaware.block, t);
            if (a < 0 || b < 0 || c < 0) continue;
            blind.push_back(c);
            with_all.push_back(a);
            ground_only.push_back(b);
        }
    }
    // A pair alone above the ground, or pairs about a pose that fits far
    // worse than clicks, are judged as any other: most are found.
    EXPECT_GE(5 * found, 3 * placed);
    EXPECT_LE(ground_called_off, 2);
    EXPECT_LE(left_out_off, 2);
    EXPECT_GE(shown, runs - 2);
    // Undetected off-ground pairs still cost something against the ground
    // pairs alone; far less than taking them all for ground pairs.
    const double median = ext_test::spread_of(with_all).median;
    EXPECT_LE(median, 1.5 * ext_test::spread_of(ground_only).median);
    EXPECT_LE(median, 0.6 * ext_test::spread_of(blind).median);
}

// A mis-click among two pairs on a wall, one whose rays do not meet: the
// master point 300 norm units off, or the pan and tilt swapped. It is left
// out at least as often as by the fit that cannot tell pairs off the ground
// (no mounting height), and seldom taken for a pair off the ground.
TEST(OffGround, AMisClickAmongThemIsStillLeftOut) {
    struct Fault {
        const char *name;
        bool (*apply)(Pairs *p);  // false where the pair cannot carry it
    };
    const Fault faults[] = {
        {"click off",
         [](Pairs *p) {
             p->x[3] += p->x[3] < 4096 ? 300 : -300;
             return true;
         }},
        {"swapped",
         [](Pairs *p) {
             std::swap(p->pan[3], p->tilt[3]);
             return p->tilt[3] <= 900;
         }},
    };
    for (const Fault &fault : faults) {
        int with_height = 0, without = 0, called_off = 0, runs = 0;
        for (uint64_t seed = 101; seed <= 140; ++seed) {
            Scene s = scene_with_off_ground(seed, 1.5, false);
            if (!fault.apply(&s.pairs)) continue;
            Host host(s.inst);
            const auto run = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, s.inst.mount_height);
            const auto plain = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, 0);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << fault.name << " " << seed;
            ASSERT_EQ(plain.status, QZFPTZ_EXT_OK) << fault.name << " " << seed;
            ++runs;
            called_off += run.report.off_ground[3];
            with_height += run.report.left_out == 3 ? 1 : 0;
            without += plain.report.left_out == 3 ? 1 : 0;
        }
        EXPECT_GE(runs, 10) << fault.name;
        EXPECT_GE(with_height, without) << fault.name;
        EXPECT_LE(8 * called_off, runs) << fault.name;
    }
}

// A dome at the master's place cannot show heights: none reported, and
// the report says they could not be.
TEST(OffGround, ACoLocatedDomeReportsNoHeights) {
    for (uint64_t seed = 201; seed <= 210; ++seed) {
        Scene s = scene_with_off_ground(seed, 0);
        Host host(s.inst);
        const auto run = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, s.inst.mount_height);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << seed;
        EXPECT_EQ(run.report.off_ground_shown, 0) << seed;
        EXPECT_EQ(run.report.off_ground_count, 0) << seed;
    }
}

}  // namespace
