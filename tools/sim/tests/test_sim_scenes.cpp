// Real scenes checked by facts found another way: a detector's box holds
// every point of the target's solid and no more than its extent, the
// point aimed at is where hand geometry puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim_installation.h"
#include "sim_random.h"
#include "sim_sweep.h"
#include "sim_target_shape.h"
#include "sim_trial.h"

namespace fptz_sim {
namespace {

// A norm value back in whole pixels, as the library converts it.
double to_pixel(int32_t norm, int32_t size) {
    return static_cast<double>(static_cast<int64_t>(norm) * size / 8192);
}

struct Camera {
    const char *name;
    Installation in;
};

std::vector<Camera> cameras() {
    FisheyeChoice lean;
    lean.heading_deg = 70;
    lean.lean_deg = 1.5;
    lean.lean_heading_deg = 200;
    FixedChoice fixed;
    fixed.heading_deg = 30;
    fixed.tilt_deg = 32;
    fixed.roll_deg = 0.8;
    return {{"fisheye", fisheye_installation(5, lean, {}, 0)},
            {"fixed", fixed_installation(5, fixed, {}, 0)}};
}

// A point drawn inside the solid itself (not on the surface the box is
// made from): the cylinder's ellipse or the box, at any height.
Vec3 inside(const StandingShape &s, Rng &rng) {
    double a = 0, b = 0;
    do {
        a = rng.uniform(-1, 1);
        b = rng.uniform(-1, 1);
    } while (s.round && a * a + b * b > 1);
    const double c = std::cos(s.heading_rad), n = std::sin(s.heading_rad);
    const double along = 0.5 * s.length * a, across = 0.5 * s.width * b;
    return {s.foot.x + along * c - across * n, s.foot.y + along * n + across * c,
            rng.uniform(0, s.height)};
}

// A point on the outline a picture of the solid can have: an edge or a
// corner of the box; a rim or the side of the cylinder.
Vec3 on_outline(const StandingShape &s, Rng &rng) {
    double a = 0, b = 0, up = 0;
    const int pick = static_cast<int>(rng.uniform(0, 4));
    if (s.round) {
        const double t = rng.uniform(0, 2 * kPi);
        a = std::cos(t);
        b = std::sin(t);
        up = pick == 0 ? 0 : pick == 1 ? s.height : rng.uniform(0, s.height);
    } else {
        // A corner, or a point along one of the edges through it.
        a = rng.uniform() < 0.5 ? -1 : 1;
        b = rng.uniform() < 0.5 ? -1 : 1;
        up = rng.uniform() < 0.5 ? 0 : s.height;
        if (pick == 1) a = rng.uniform(-1, 1);
        if (pick == 2) b = rng.uniform(-1, 1);
        if (pick == 3) up = rng.uniform(0, s.height);
    }
    const double c = std::cos(s.heading_rad), n = std::sin(s.heading_rad);
    const double along = 0.5 * s.length * a, across = 0.5 * s.width * b;
    return {s.foot.x + along * c - across * n, s.foot.y + along * n + across * c, up};
}

TEST(SimScenes, TightBoxHoldsTheSolidAndNoMore) {
    for (const Camera &cam : cameras()) {
        SCOPED_TRACE(cam.name);
        const MasterCamera &m = cam.in.master;
        Rng rng(31);
        int boxed = 0;
        for (int k = 0; k < 300; ++k) {
            const Vec3 foot{rng.uniform(-14, 14), rng.uniform(-14, 14), 0};
            const StandingShape shape = draw_standing_shape(foot, rng);
            PixelBox box;
            if (!tight_box(m, shape, &box)) continue;
            ++boxed;
            // The extremes over many points in and on the solid: all inside
            // the box, and the box no wider than they reach (within half a
            // pixel: random points come near, not onto, the extreme ones).
            double lo_u = 1e300, hi_u = -1e300, lo_v = 1e300, hi_v = -1e300;
            for (int i = 0; i < 6000; ++i) {
                double u = 0, v = 0;
                ASSERT_TRUE(m.project(i % 3 ? on_outline(shape, rng) : inside(shape, rng), &u, &v));
                lo_u = std::min(lo_u, u);
                hi_u = std::max(hi_u, u);
                lo_v = std::min(lo_v, v);
                hi_v = std::max(hi_v, v);
            }
            const double slack = 0.1;  // the surface samples reach the extent to a tenth of a pixel
            ASSERT_LE(box.left, lo_u + slack);
            ASSERT_GE(box.right, hi_u - slack);
            ASSERT_LE(box.top, lo_v + slack);
            ASSERT_GE(box.bottom, hi_v - slack);
            const double reach = 0.5 + 0.003 * std::max(hi_u - lo_u, hi_v - lo_v);
            EXPECT_GT(box.left, lo_u - reach);
            EXPECT_LT(box.right, hi_u + reach);
            EXPECT_GT(box.top, lo_v - reach);
            EXPECT_LT(box.bottom, hi_v + reach);
        }
        EXPECT_GT(boxed, 40);
    }
}

TEST(SimScenes, DetectorBoxIsTheTightBoxGrownByItsMargin) {
    const Installation in = cameras()[1].in;
    const MasterCamera &m = in.master;
    const PixelBox tight{400.3, 300.6, 520.2, 610.9};
    struct Case {
        double margin, jitter;
        double tolerance;  // whole pixels, then the norm units' step
    };
    for (const Case &c : {Case{0, 0, 1}, Case{4, 0, 1}, Case{6, 0, 1}, Case{4, 1.5, 8}}) {
        Rng rng(5);
        const qzfptz::Rect r = detector_rect(m, tight, c.margin, c.jitter, rng);
        const double left = to_pixel(r.left, m.width), right = to_pixel(r.right, m.width);
        const double top = to_pixel(r.top, m.height), bottom = to_pixel(r.bottom, m.height);
        EXPECT_NEAR(left, tight.left - c.margin, c.tolerance);
        EXPECT_NEAR(right, tight.right + c.margin, c.tolerance);
        EXPECT_NEAR(top, tight.top - c.margin, c.tolerance);
        EXPECT_NEAR(bottom, tight.bottom + c.margin, c.tolerance);
    }
}

TEST(SimScenes, AimPointOfAKnownTarget) {
    // A 1.8 m person 10 m from a dome 5 m up along its pan zero: its
    // middle is 4.1 m below the dome, atan(4.1 / 10) = 22.29 degrees down;
    // a face at 0.8 of the height 3.56 m below, 19.60 degrees.
    Dome d;
    d.position = {0, 0, 5};
    StandingShape person;
    person.foot = {10, 0, 0};
    person.height = 1.8;
    struct Case {
        double fraction;
        int32_t tilt;
    };
    for (const Case &c : {Case{0.5, 223}, Case{0.8, 196}, Case{0, 266}, Case{1, 177}}) {
        int32_t pan = -1, tilt = -1;
        d.reading(person.point_at(c.fraction), &pan, &tilt);
        EXPECT_EQ(pan, 0);
        EXPECT_EQ(tilt, c.tilt) << c.fraction;
    }
}

TEST(SimScenes, StandingTargetsAreAimedAtTheirFractionInsideTheirBoxes) {
    for (MasterKind kind : {MasterKind::fisheye, MasterKind::fixed}) {
        Scenario s;
        s.kind = kind;
        s.target_kind = TargetKind::standing;
        s.aim_fraction = 0.8;
        s.target_height_given = true;
        s.targets = 60;
        const Trial t = draw_trial(s, 2024);
        ASSERT_GT(t.targets.size(), 40u);
        const MasterCamera &m = t.installation.master;
        int people = 0;
        for (const Target &target : t.targets) {
            ASSERT_GE(target.height_m, 0);
            ASSERT_LE(target.height_m, 1.9);
            if (target.height_m >= 1.5 && target.height_m <= 1.9) ++people;
            EXPECT_NEAR(target.world.z, 0.8 * target.height_m, 1e-9);
            EXPECT_EQ(target.given_height_m, target.height_m);
            // The aim point and the foot below it show inside the box.
            for (double z : {target.world.z, 0.0}) {
                double u = 0, v = 0;
                ASSERT_TRUE(m.project({target.world.x, target.world.y, z}, &u, &v));
                EXPECT_GE(u, target.rect.left * m.width / 8192.0 - 1);
                EXPECT_LE(u, target.rect.right * m.width / 8192.0 + 1);
                EXPECT_GE(v, target.rect.top * m.height / 8192.0 - 1);
                EXPECT_LE(v, target.rect.bottom * m.height / 8192.0 + 1);
            }
        }
        EXPECT_GT(people, 10);
        EXPECT_EQ(t.installation.setup.mount_height_m, 0);
    }
}

TEST(SimScenes, HostIsToldTheMountHeightOnlyWhenTheScenarioGivesIt) {
    Scenario s;
    s.mount_height = 6.5;
    EXPECT_EQ(draw_trial(s, 3).installation.setup.mount_height_m, 0);
    s.mount_height_given = true;
    EXPECT_EQ(draw_trial(s, 3).installation.setup.mount_height_m, 6.5);
}

TEST(SimScenes, TiltedBaseTurnsTheReadingsByItsTilt) {
    // The pan axis leans 3 degrees toward +x (heading 0): the horizon
    // ahead of the lean reads 3 degrees up, behind it 3 down, at right
    // angles level; the nadir reads 87 degrees down toward the lean.
    struct Case {
        const char *what;
        double lean_heading;
        Vec3 point;
        int32_t pan, tilt;
    };
    const Case cases[] = {
        {"horizon toward the lean", 0, {100, 0, 0}, 0, -30},
        {"horizon away from the lean", 0, {-100, 0, 0}, 1800, 30},
        {"horizon across the lean", 0, {0, 100, 0}, 900, 0},
        {"nadir", 0, {0, 0, -10}, 0, 870},
        {"lean toward +y, horizon there", 90, {0, 100, 0}, 900, -30},
        {"lean toward +y, horizon along x", 90, {100, 0, 0}, 0, 0},
        {"level ground 45 degrees down toward the lean", 0, {10, 0, -10}, 0, 420},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dome d;
        d.base_tilt_deg = 3;
        d.base_tilt_heading_deg = c.lean_heading;
        int32_t pan = -1, tilt = -1;
        d.reading(c.point, &pan, &tilt);
        EXPECT_EQ(pan, c.pan);
        EXPECT_EQ(tilt, c.tilt);
        // The reading's direction is the point's, and the picture there
        // holds it.
        double p = 0, t = 0;
        d.aim_at(c.point, &p, &t);
        EXPECT_LT(angle_deg(d.direction(p, t), c.point), 1e-9);
        EXPECT_TRUE(d.sees(c.point, p, t, 200));
    }
}

TEST(SimScenes, TiltedBaseComesFromItsOwnStream) {
    Scenario level;
    level.dome_offset = 1;
    Scenario tilted = level;
    tilted.dome_base_tilt_min_deg = 0;
    tilted.dome_base_tilt_max_deg = 3;
    double largest = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        const Trial a = draw_trial(level, seed), b = draw_trial(tilted, seed);
        EXPECT_EQ(a.installation.dome.base_tilt_deg, 0);
        EXPECT_GE(b.installation.dome.base_tilt_deg, 0);
        EXPECT_LE(b.installation.dome.base_tilt_deg, 3);
        largest = std::max(largest, b.installation.dome.base_tilt_deg);
        EXPECT_EQ(length(a.installation.dome.position - b.installation.dome.position), 0);
        ASSERT_EQ(a.pairs.size(), b.pairs.size());
        for (size_t i = 0; i < a.pairs.size(); ++i) {
            // The same clicks; the readings turned by at most the tilt.
            EXPECT_EQ(a.pairs[i].master.x, b.pairs[i].master.x);
            EXPECT_LE(std::abs(a.pairs[i].dome.tilt - b.pairs[i].dome.tilt), 31);
        }
    }
    EXPECT_GT(largest, 2);
}

// The smallest arc holding every angle (radians): 2 pi less the widest
// gap between neighbours.
double arc_of(std::vector<double> a) {
    std::sort(a.begin(), a.end());
    double gap = a.front() + 2 * kPi - a.back();
    for (size_t i = 1; i < a.size(); ++i) gap = std::max(gap, a[i] - a[i - 1]);
    return 2 * kPi - gap;
}

TEST(SimScenes, BunchedPairsKeepToOneThirdOfThePicture) {
    for (MasterKind kind : {MasterKind::fisheye, MasterKind::fixed}) {
        Scenario s;
        s.kind = kind;
        s.bunched_third = true;
        s.click_noise_px = 0;
        double widest = 0;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            const Trial t = draw_trial(s, seed);
            ASSERT_EQ(t.pairs.size(), 8u);
            const MasterCamera &m = t.installation.master;
            double lo_u = 1e9, hi_u = -1e9, lo_v = 1e9, hi_v = -1e9;
            std::vector<double> angles;
            for (const qzfptz::PointPair &p : t.pairs) {
                const double u = p.master.x * m.width / 8192.0, v = p.master.y * m.height / 8192.0;
                lo_u = std::min(lo_u, u);
                hi_u = std::max(hi_u, u);
                lo_v = std::min(lo_v, v);
                hi_v = std::max(hi_v, v);
                angles.push_back(std::atan2(v - m.fisheye.cy, u - m.fisheye.cx) + kPi);
            }
            if (kind == MasterKind::fisheye) {
                const double arc = arc_of(angles);
                EXPECT_LE(arc, 2 * kPi / 3 + 1e-3);
                widest = std::max(widest, arc);
            } else {
                const double share = std::min((hi_u - lo_u) / m.width, (hi_v - lo_v) / m.height);
                EXPECT_LE(share, 1.0 / 3 + 1e-3);
                widest = std::max(widest, share);
            }
        }
        // Spread inside the third: some installations fill most of it.
        EXPECT_GT(widest, kind == MasterKind::fisheye ? 0.8 * 2 * kPi / 3 : 0.8 / 3);
    }
}

Outcome errors(std::vector<double> e) {
    Outcome o;
    o.errors_deg = std::move(e);
    return o;
}

TEST(SimScenes, ChoosingFitIsJudgedAgainstEachSingleModel) {
    // Three installations. The chooser: medians 0.1, 0.9, 0.2; model A:
    // 0.1, 0.2, 0.2 (the chooser more than three times worse than A only
    // in the second, 4.5 times); model B refuses the second and is 0.05
    // elsewhere. Pooled medians (nearest rank) over what both accepted:
    // against A 0.2 / 0.2 = 1; against B (installations 1 and 3) 0.1 /
    // 0.05 = 2.
    Outcome refused;
    refused.refused = true;
    const std::vector<Outcome> chooser = {errors({0.1, 0.1, 0.1}), errors({0.9, 0.9, 0.9}),
                                          errors({0.2, 0.2, 0.2})};
    const std::vector<Outcome> a = {errors({0.1, 0.1, 0.1}), errors({0.2, 0.2, 0.2}),
                                    errors({0.2, 0.2, 0.2})};
    const std::vector<Outcome> b = {errors({0.05, 0.05, 0.05}), refused,
                                    errors({0.05, 0.05, 0.05})};
    std::vector<std::vector<const Outcome *>> by_method(3);
    for (size_t i = 0; i < 3; ++i) {
        by_method[0].push_back(&chooser[i]);
        by_method[1].push_back(&a[i]);
        by_method[2].push_back(&b[i]);
    }
    const std::vector<std::string> names = {"chooser", "A", "B"};
    MethodSummary s;
    compare_to_single_models(by_method, names, {"A", "B"}, 0, &s);
    EXPECT_EQ(s.vs_best_model, "B");
    EXPECT_NEAR(s.vs_best_ratio, 2, 1e-12);
    // Best per installation: 0.05, 0.2, 0.05; the chooser over three
    // times that in the second and third.
    EXPECT_NEAR(s.over_3x_best, 2.0 / 3, 1e-12);

    // Without B: only the second installation is 3 times over A.
    MethodSummary only_a;
    compare_to_single_models(by_method, names, {"A"}, 0, &only_a);
    EXPECT_EQ(only_a.vs_best_model, "A");
    EXPECT_NEAR(only_a.vs_best_ratio, 1, 1e-12);
    EXPECT_NEAR(only_a.over_3x_best, 1.0 / 3, 1e-12);

    // A single model is not judged against itself.
    MethodSummary self;
    compare_to_single_models(by_method, names, {"A"}, 1, &self);
    EXPECT_TRUE(self.vs_best_model.empty());
}

struct OffGroundCase {
    const char *what;
    MasterKind kind;
    OffGround where;
};

class SimOffGround : public ::testing::TestWithParam<OffGroundCase> {};

TEST_P(SimOffGround, PairsAreClickedWhereTheSurfaceIs) {
    const OffGroundCase &c = GetParam();
    Scenario s;
    s.kind = c.kind;
    s.click_noise_px = 0;
    s.off_ground_min = 2;
    s.off_ground_max = 3;
    s.off_ground = c.where;
    s.dome_offset = 1;
    int installations = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const Trial t = draw_trial(s, seed);
        const MasterCamera &m = t.installation.master;
        std::vector<Vec3> off;
        for (size_t i = 0; i < t.pairs.size(); ++i) {
            if (!t.pair_off_ground[i]) {
                EXPECT_NEAR(t.pair_points[i].z, 0, 1e-9);
                continue;
            }
            const Vec3 p = t.pair_points[i];
            off.push_back(p);
            if (c.where == OffGround::wall) {
                EXPECT_GE(p.z, 0.5);
                EXPECT_LE(p.z, 2.5);
            } else {
                EXPECT_NEAR(p.z, 1.0, 1e-12);
            }
            // The clicked pixel's ray points at the point (to the whole
            // pixel's rounding, under 0.15 degrees with either lens) and
            // meets the ground elsewhere: the fit sees a point off the plane.
            const double u = to_pixel(t.pairs[i].master.x, m.width);
            const double v = to_pixel(t.pairs[i].master.y, m.height);
            Vec3 ray, on_ground;
            ASSERT_TRUE(m.ray(u, v, &ray));
            EXPECT_LT(angle_deg(ray, p - m.position), 0.15);
            ASSERT_TRUE(m.back_project(u, v, 0, &on_ground));
            EXPECT_GT(length(on_ground - p), 0.5 * p.z);
            // The dome read the point itself.
            int32_t pan = 0, tilt = 0;
            t.installation.dome.reading(p, &pan, &tilt);
            EXPECT_EQ(pan, t.pairs[i].dome.pan);
            EXPECT_EQ(tilt, t.pairs[i].dome.tilt);
        }
        if (off.size() < 2) continue;
        ++installations;
        EXPECT_LE(off.size(), 3u);
        // One wall: every point on one vertical plane; one platform: one
        // level top.
        for (size_t k = 2; k < off.size(); ++k) {
            const Vec3 a = off[1] - off[0], b = off[k] - off[0];
            if (c.where == OffGround::wall) {
                EXPECT_NEAR(a.x * b.y - a.y * b.x, 0, 1e-9);
            } else {
                EXPECT_NEAR(off[k].z, off[0].z, 1e-12);
            }
        }
    }
    EXPECT_GT(installations, 30);
}

TEST_P(SimOffGround, EverythingElseIsTheGroundTrialsOwn) {
    const OffGroundCase &c = GetParam();
    Scenario ground;
    ground.kind = c.kind;
    ground.targets = 20;
    Scenario off = ground;
    off.off_ground_min = 2;
    off.off_ground_max = 3;
    off.off_ground = c.where;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        const Trial a = draw_trial(ground, seed), b = draw_trial(off, seed);
        ASSERT_EQ(a.pairs.size(), b.pairs.size());
        int moved = 0;
        for (size_t i = 0; i < a.pairs.size(); ++i) {
            EXPECT_FALSE(a.pair_off_ground[i]);
            if (b.pair_off_ground[i]) {
                ++moved;
                continue;
            }
            EXPECT_EQ(a.pairs[i].master.x, b.pairs[i].master.x);
            EXPECT_EQ(a.pairs[i].master.y, b.pairs[i].master.y);
            EXPECT_EQ(a.pairs[i].dome.pan, b.pairs[i].dome.pan);
        }
        EXPECT_GE(moved, 2);
        ASSERT_EQ(a.targets.size(), b.targets.size());
        for (size_t i = 0; i < a.targets.size(); ++i)
            EXPECT_EQ(length(a.targets[i].world - b.targets[i].world), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SimOffGround,
    ::testing::Values(OffGroundCase{"fisheye_wall", MasterKind::fisheye, OffGround::wall},
                      OffGroundCase{"fisheye_platform", MasterKind::fisheye, OffGround::platform},
                      OffGroundCase{"fixed_wall", MasterKind::fixed, OffGround::wall},
                      OffGroundCase{"fixed_platform", MasterKind::fixed, OffGround::platform}),
    [](const ::testing::TestParamInfo<OffGroundCase> &i) { return std::string(i.param.what); });

}  // namespace
}  // namespace fptz_sim
