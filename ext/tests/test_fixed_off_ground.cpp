// A fixed master's pairs clicked off the ground: points on a wall or a
// platform in the camera's view among ground pairs, drawn in the world and
// projected through the test's own pinhole. With the mounting height they
// are kept out of the ground plane's map without being left out as wrong,
// ground targets are located about as well as by the ground pairs alone,
// and a real mis-click among clean pairs is still left out.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

constexpr double kPi = 3.14159265358979323846;

bool place(const Installation &inst, Vec3 p, Rng &rng, Pairs *pairs, size_t i) {
    double x = 0, y = 0;
    if (!ext_test::project(inst, p, &x, &y)) return false;
    pairs->x[i] = ext_test::to_norm(std::round(x + 2 * rng.gauss()), inst.width);
    pairs->y[i] = ext_test::to_norm(std::round(y + 2 * rng.gauss()), inst.height);
    ext_test::dome_reading(inst, p, &pairs->pan[i], &pairs->tilt[i]);
    pairs->world[i] = p;
    return true;
}

struct Scene {
    Installation inst;
    Pairs pairs;
    std::vector<double> height;  // truth, per pair (0 on the ground)
};

// 8 ground pairs of which, on a wall across the view 7-14 m out, pairs 2
// and 5 are moved 0.8-2.5 m up and, with three, pair 7 onto the wall too.
Scene scene_with_wall(uint64_t seed, double dome_offset, int off_count) {
    Rng rng(seed);
    const double a = rng.uniform(0, 2 * kPi);
    Scene s;
    const double rise = dome_offset > 0 ? rng.uniform(-0.5, 0.5) : 0;
    s.inst = ext_test::random_installation(
        rng, false, {dome_offset * std::cos(a), dome_offset * std::sin(a), rise});
    s.pairs = ext_test::spread_pairs(s.inst, 8, 2, rng);
    s.height.assign(8, 0);
    const Vec3 master = ext_test::master_position(s.inst);
    const double heading = s.inst.heading + rng.uniform(-0.3, 0.3);
    const double distance = rng.uniform(7, 14);
    const size_t moved[] = {2, 5, 7};
    for (int k = 0; k < off_count; ++k) {
        const size_t i = moved[k];
        for (int tries = 0; tries < 200; ++tries) {
            const double along = rng.uniform(-5, 5), up = rng.uniform(0.8, 2.5);
            const Vec3 p{master.x + distance * std::cos(heading) - along * std::sin(heading),
                         master.y + distance * std::sin(heading) + along * std::cos(heading), up};
            if (place(s.inst, p, rng, &s.pairs, i)) {
                s.height[i] = up;
                break;
            }
        }
    }
    return s;
}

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

struct Case {
    const char *name;
    int off_count;
    int32_t flags;
};

// Over many installations with the dome 1-2 m away: most wall pairs found
// off the ground near their heights, hardly a ground pair called off the
// ground (2.5 %) or a wall pair left out as wrong, and ground targets located
// about as well as by the ground pairs alone, far better than by the fit
// that cannot tell them (no mounting height).
TEST(FixedOffGround, WallPairsKeptOutOfTheGroundMap) {
    const Case cases[] = {
        {"two on the wall", 2, 0},
        {"three on the wall", 3, 0},
        {"three, metric geometry asked for", 3, QZFPTZ_EXT_FLAG_FIXED_GEOMETRY},
    };
    for (const Case &c : cases) {
        int found = 0, placed = 0, ground_called_off = 0, ground = 0, left_out_off = 0, near = 0;
        std::vector<double> with_all, ground_only, blind;
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            Scene s = scene_with_wall(seed, 1 + static_cast<double>(seed % 3) * 0.5, c.off_count);
            Host host(s.inst);
            const double h = s.inst.mount_height;
            const auto run = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, h, c.flags);
            const auto alone =
                host.calibrate(ground_pairs_of(s), QZFPTZ_EXT_MODEL_AUTO, h, c.flags);
            const auto unaware = host.calibrate(s.pairs, QZFPTZ_EXT_MODEL_AUTO, 0, 0);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << c.name << " " << seed;
            ASSERT_EQ(alone.status, QZFPTZ_EXT_OK) << c.name << " " << seed;
            ASSERT_EQ(unaware.status, QZFPTZ_EXT_OK) << c.name << " " << seed;
            const QZFPTZ_EXT_REPORT &r = run.report;
            int count = 0;
            for (int i = 0; i < 8; ++i) {
                count += r.off_ground[i];
                if (s.height[i] == 0) {
                    ++ground;
                    ground_called_off += r.off_ground[i];
                    continue;
                }
                ++placed;
                left_out_off += r.left_out == i ? 1 : 0;
                if (r.off_ground[i] == 0) continue;
                ++found;
                near += std::fabs(r.off_ground_height_m[i] - s.height[i]) <=
                                4 * r.off_ground_height_sd_m[i] + 0.3
                            ? 1
                            : 0;
            }
            EXPECT_EQ(r.off_ground_count, count) << c.name << " " << seed;
            EXPECT_EQ(r.used_count + count + (r.left_out >= 0 ? 1 : 0), 8) << c.name << " " << seed;
            Rng targets_rng(seed * 7919);
            for (const Vec3 &t : ext_test::ground_targets(s.inst, 40, targets_rng)) {
                const double a = host.locate_error(run.block, t);
                const double b = host.locate_error(alone.block, t);
                const double u = host.locate_error(unaware.block, t);
                if (a < 0 || b < 0 || u < 0) continue;
                with_all.push_back(a);
                ground_only.push_back(b);
                blind.push_back(u);
            }
        }
        EXPECT_GE(2 * found, placed) << c.name;
        EXPECT_GE(5 * near, 4 * found) << c.name;
        EXPECT_LE(40 * ground_called_off, ground) << c.name;
        EXPECT_LE(left_out_off, 2) << c.name;
        const double median = ext_test::spread_of(with_all).median;
        EXPECT_LE(median, 1.3 * ext_test::spread_of(ground_only).median) << c.name;
        EXPECT_LE(median, 0.6 * ext_test::spread_of(blind).median) << c.name;
    }
}

// A mis-click among clean ground pairs, the dome 1.5 m away: left out at
// least as often with the mounting height as without it, and seldom taken
// for a pair off the ground.
TEST(FixedOffGround, AMisClickAmongCleanPairsIsStillLeftOut) {
    struct Fault {
        const char *name;
        void (*apply)(Pairs *p);
    };
    const Fault faults[] = {
        {"click off", [](Pairs *p) { p->x[3] += p->x[3] < 4096 ? 300 : -300; }},
        {"click off downward", [](Pairs *p) { p->y[3] += p->y[3] < 4096 ? 400 : -400; }},
        {"reading 3 degrees off", [](Pairs *p) { p->pan[3] += 30; }},
    };
    for (const Fault &fault : faults) {
        int with_height = 0, without = 0, called_off = 0, runs = 0;
        for (uint64_t seed = 301; seed <= 340; ++seed) {
            Scene s = scene_with_wall(seed, 1.5, 0);
            fault.apply(&s.pairs);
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
        EXPECT_GE(with_height, without) << fault.name;
        EXPECT_LE(10 * called_off, runs) << fault.name;
    }
}

// Clean ground pairs, and a dome at the master's place (which sees every
// depth along a ray alike): no pair is called off the ground.
TEST(FixedOffGround, NoneFoundWhereNoneCanBe) {
    int called_off = 0, runs = 0;
    for (uint64_t seed = 401; seed <= 430; ++seed) {
        const Scene clean = scene_with_wall(seed, 1 + static_cast<double>(seed % 3) * 0.5, 0);
        const Scene together = scene_with_wall(seed, 0, 3);
        for (const Scene *s : {&clean, &together}) {
            Host host(s->inst);
            const auto run = host.calibrate(s->pairs, QZFPTZ_EXT_MODEL_AUTO, s->inst.mount_height);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << seed;
            called_off += run.report.off_ground_count;
            ++runs;
        }
    }
    EXPECT_LE(called_off, 2) << runs;
}

}  // namespace
