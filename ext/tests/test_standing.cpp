// Standing targets located from the boxes a detector draws around them
// (QZFPTZ_EXT_AIM_STANDING): people, posts and vehicles drawn as solids on
// the ground of synthetic installations, their boxes the picture extent of
// the whole solid (support/standing.h), and the dome's reading judged
// against the true point at the asked fraction of each target's height.
// Blocks with an installation's exact geometry separate what the box
// tells from what a calibration adds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/exact_block.h"
#include "support/host.h"
#include "support/standing.h"

namespace {

using ext_test::BoxAsk;
using ext_test::Host;
using ext_test::Installation;
using ext_test::PixelBox;
using ext_test::Rng;
using ext_test::Solid;
using ext_test::StandingTarget;
using ext_test::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// Thin upright posts 0.1-1.9 m tall: their box is the segment's, so the
// foot and the top are the box's ends.
StandingTarget post(const Installation &inst, Rng &rng) {
    StandingTarget t = ext_test::random_standing_target(inst, {1, 0}, rng);
    t.solid = Solid::cylinder;
    t.radius = 0.01;
    t.height = rng.uniform(0.1, 1.9);
    return t;
}

BoxAsk at_fraction(double f) {
    return {QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION, f, 0};
}

struct Errors {
    std::vector<double> angle, height;
};

// Errors of standing locates of `count` targets through `block`.
template <typename Draw>
Errors measure(Host &host, const QZFPTZ_EXT_BLOCK &block, const ext_test::BoxStyle &style,
               double fraction, int count, Rng &rng, Draw draw) {
    Errors e;
    const Installation &inst = host.installation();
    for (int k = 0; k < count; ++k) {
        const StandingTarget t = draw(inst, rng);
        PixelBox box{};
        if (!ext_test::detector_box(inst, t, style, rng, &box)) continue;
        QZFPTZ_LOCATE_RESULT r{};
        QZFPTZ_EXT_LOCATE_INFO info{};
        EXPECT_EQ(ext_test::locate_box(host, block, box, at_fraction(fraction), &r, &info),
                  QZFPTZ_EXT_OK);
        e.angle.push_back(ext_test::reading_error_deg(inst, r, t.at(fraction)));
        if (info.height_source == QZFPTZ_EXT_HEIGHT_MEASURED && info.foot_x != info.top_x) {
            e.height.push_back(std::fabs(info.target_height_m - t.height));
        }
    }
    return e;
}

Vec3 offset_of(Rng &rng, double m) {
    const double a = rng.uniform(0, 2 * kPi);
    return {m * std::cos(a), m * std::sin(a), 0};
}

// Through exact geometry, a thin target's tight box gives its foot, top and
// height wherever the master looks: the vertical comes from the ground's
// normal, not from the picture's axes or the lens centre.
TEST(StandingExact, PostsWhereverTheMasterLooks) {
    struct Mount {
        const char *what;
        bool fisheye;
        double lean_or_tilt, roll;
    };
    const Mount mounts[] = {
        {"fisheye looking down", true, 0, 0},
        {"fisheye leaning 35 degrees", true, 35 * kDeg, 0},
        {"fisheye on a wall", true, 80 * kDeg, 0},
        {"fixed camera, upright", false, 30 * kDeg, 0},
        {"fixed camera rolled 15 degrees", false, 30 * kDeg, 15 * kDeg},
        {"fixed camera looking steeply down, rolled", false, 65 * kDeg, -8 * kDeg},
    };
    Rng rng(71);
    for (const Mount &m : mounts) {
        for (double offset : {0.0, 2.0}) {
            Installation inst;
            if (m.fisheye) {
                inst = ext_test::random_installation(rng, true, offset_of(rng, offset));
                inst.fisheye_lean = m.lean_or_tilt;
            } else {
                // Drawn one at a time: the order of a call's arguments is the
                // compiler's, and every build must see the same installations.
                const double heading = rng.uniform(0, 2 * kPi);
                const Vec3 at = offset_of(rng, offset);
                inst = ext_test::metric_fixed(heading, m.lean_or_tilt, m.roll, at);
                inst.dome_heading = rng.uniform(0, 2 * kPi);
            }
            Host host(inst);
            const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
            const Errors e = measure(host, block, {0, 0, 0}, 0.5, 300, rng, post);
            const ext_test::Spread a = ext_test::spread_of(e.angle);
            const ext_test::Spread h = ext_test::spread_of(e.height);
            std::printf("%-42s %.0f m: %.3f / %.3f deg, height %.3f / %.3f m (%zu)\n", m.what,
                        offset, a.median, a.p95, h.median, h.p95, e.angle.size());
            ASSERT_GT(e.angle.size(), 150u) << m.what;
            EXPECT_LT(a.median, 0.07) << m.what << " " << offset;
            EXPECT_LT(a.p95, 0.3) << m.what << " " << offset;
            EXPECT_LT(h.median, 0.03) << m.what << " " << offset;
        }
    }
}

// People as cylinders and ellipsoids, tight boxes and boxes with a margin,
// aimed at the foot, the middle, a face and the top: the box's extent
// along the vertical and across it give the solid, not only its outline.
TEST(StandingExact, PeopleAtEveryFraction) {
    struct Cell {
        double fraction;
        double margin;
        double median_max, p95_max;
    };
    // The figures reached (0.07 / 0.44 at the middle, 0.15 / 0.87 at the
    // foot, 0.10 / 0.86 for a face, 0.15 / 1.4 at the top) with room to
    // spare; a point taken at the wrong end or height is degrees off.
    const Cell cells[] = {
        {0.5, 0, 0.12, 0.65}, {0.5, 4, 0.12, 0.6}, {0, 4, 0.2, 1.1},
        {0.8, 4, 0.15, 1.1},  {1, 4, 0.2, 1.7},
    };
    const auto person = [](const Installation &inst, Rng &rng) {
        return ext_test::random_standing_target(inst, {1, 0}, rng);
    };
    for (const Cell &c : cells) {
        Rng rng(72);
        std::vector<double> errors, centre;
        for (int k = 0; k < 12; ++k) {
            Installation inst = ext_test::random_installation(rng, true, offset_of(rng, 1));
            Host host(inst);
            const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
            const Errors e =
                measure(host, block, {c.margin, c.margin, 0}, c.fraction, 40, rng, person);
            errors.insert(errors.end(), e.angle.begin(), e.angle.end());
        }
        const ext_test::Spread s = ext_test::spread_of(errors);
        std::printf("people at %.1f of their height, %.0f px margin: %.3f / %.3f deg\n", c.fraction,
                    c.margin, s.median, s.p95);
        EXPECT_LT(s.median, c.median_max) << c.fraction << " " << c.margin;
        EXPECT_LT(s.p95, c.p95_max) << c.fraction << " " << c.margin;
    }
}

// Without metric geometry the point aimed at lies on the box's vertical in
// the picture: the rectangle's centre at the middle, exactly as without
// the flag, and the edge's middle at the foot and the top.
TEST(StandingPicture, WithoutGeometryTheBoxsVerticalInThePicture) {
    for (bool fisheye : {true, false}) {
        Rng rng(73);
        const Installation inst = ext_test::random_installation(rng, fisheye, {1, 0, 0});
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 8, 1, rng);
        const ext_test::CalibrationRun run = host.calibrate(pairs);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(run.report.has_offset, 0);
        for (int k = 0; k < 30; ++k) {
            const StandingTarget t = ext_test::random_standing_target(inst, {}, rng);
            PixelBox box{};
            if (!ext_test::detector_box(inst, t, {4, 4, 1}, rng, &box)) continue;
            QZFPTZ_LOCATE_RESULT plain{}, middle{}, foot{}, top{};
            QZFPTZ_EXT_LOCATE_INFO info{};
            ASSERT_EQ(ext_test::locate_box(host, run.block, box, {0, 0, 0}, &plain), QZFPTZ_EXT_OK);
            ASSERT_EQ(ext_test::locate_box(host, run.block, box, {QZFPTZ_EXT_AIM_STANDING, 0, 0},
                                           &middle, &info),
                      QZFPTZ_EXT_OK);
            EXPECT_EQ(std::memcmp(&plain, &middle, sizeof plain), 0) << fisheye << " " << k;
            ASSERT_EQ(ext_test::locate_box(host, run.block, box, at_fraction(0), &foot, &info),
                      QZFPTZ_EXT_OK);
            EXPECT_EQ(info.aim, QZFPTZ_EXT_AIMED_IN_PICTURE);
            EXPECT_EQ(info.height_source, QZFPTZ_EXT_HEIGHT_NONE);
            EXPECT_EQ(info.foot_on_ground, 0);
            // The foot: the bottom edge's middle of a fixed camera's box; on
            // a fisheye's, nearer the lens centre than the box's centre.
            const double fx = info.foot_x * inst.width / 8192,
                         fy = info.foot_y * inst.height / 8192;
            const double cx = 0.5 * (box.left + box.right), cy = 0.5 * (box.top + box.bottom);
            if (!fisheye) {
                EXPECT_NEAR(fx, cx, 0.6);
                EXPECT_NEAR(fy, box.bottom, 0.6);
            } else {
                EXPECT_LT(std::hypot(fx - inst.lens_cx, fy - inst.lens_cy),
                          std::hypot(cx - inst.lens_cx, cy - inst.lens_cy));
            }
            // Aimed at the foot: as a small rectangle around the foot's point.
            const PixelBox at_foot{fx - 0.5, fy - 0.5, fx + 0.5, fy + 0.5};
            QZFPTZ_LOCATE_RESULT point{};
            ASSERT_EQ(ext_test::locate_box(host, run.block, at_foot, {0, 0, 0}, &point),
                      QZFPTZ_EXT_OK);
            EXPECT_NEAR(point.pan, foot.pan, 2);
            EXPECT_NEAR(point.tilt, foot.tilt, 2);
            ASSERT_EQ(ext_test::locate_box(host, run.block, box, at_fraction(1), &top),
                      QZFPTZ_EXT_OK);
            EXPECT_FALSE(top.pan == foot.pan && top.tilt == foot.tilt);
        }
    }
}

// What a locate says it found: the measured height and width, the dome's
// distance, the foot and the top, as the solid has them; a host-given
// height stands for the measured one and keeps the point on its ray.
TEST(StandingFindings, HeightWidthAndDistanceAsTheSolidHasThem) {
    Rng rng(74);
    std::vector<double> height_err, width_err, distance_err, moved;
    int given_same_ray = 0, given_checked = 0;
    for (int k = 0; k < 10; ++k) {
        Installation inst = ext_test::random_installation(rng, true, offset_of(rng, 0));
        Host host(inst);
        const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
        for (int j = 0; j < 40; ++j) {
            StandingTarget t = ext_test::random_standing_target(inst, {1, 0}, rng);
            t.solid = Solid::cylinder;
            PixelBox box{};
            if (!ext_test::tight_box(inst, t, &box)) continue;
            QZFPTZ_LOCATE_RESULT r{}, given{};
            QZFPTZ_EXT_LOCATE_INFO info{}, given_info{};
            ASSERT_EQ(
                ext_test::locate_box(host, block, box, {QZFPTZ_EXT_AIM_STANDING, 0, 0}, &r, &info),
                QZFPTZ_EXT_OK);
            EXPECT_EQ(info.size, static_cast<int32_t>(sizeof info));
            if (info.aim != QZFPTZ_EXT_AIMED_ON_GROUND) continue;
            EXPECT_EQ(info.height_source, QZFPTZ_EXT_HEIGHT_MEASURED);
            EXPECT_EQ(info.foot_on_ground, 1);
            height_err.push_back(std::fabs(info.target_height_m - t.height));
            width_err.push_back(std::fabs(info.target_width_m - 2 * t.radius));
            const Vec3 mid = t.at(0.5), dome = ext_test::dome_position(inst);
            const double d = std::sqrt((mid.x - dome.x) * (mid.x - dome.x) +
                                       (mid.y - dome.y) * (mid.y - dome.y) +
                                       (mid.z - dome.z) * (mid.z - dome.z));
            distance_err.push_back(std::fabs(info.distance_m - d) / d);
            // The foot's picture point is the footprint's centre's.
            double fx = 0, fy = 0;
            ASSERT_TRUE(ext_test::project(inst, t.foot, &fx, &fy));
            moved.push_back(std::hypot(info.foot_x * inst.width / 8192 - fx,
                                       info.foot_y * inst.height / 8192 - fy));
            // The given height: reported as used; co-located, the point on
            // the same ray reads the same.
            ASSERT_EQ(
                ext_test::locate_box(host, block, box, {QZFPTZ_EXT_AIM_STANDING, 0, t.height + 0.3},
                                     &given, &given_info),
                QZFPTZ_EXT_OK);
            EXPECT_EQ(given_info.height_source, QZFPTZ_EXT_HEIGHT_GIVEN);
            EXPECT_EQ(given_info.target_height_m, t.height + 0.3);
            ++given_checked;
            if (std::abs(given.pan - r.pan) <= 1 && std::abs(given.tilt - r.tilt) <= 1) {
                ++given_same_ray;
            }
        }
    }
    const double h = ext_test::spread_of(height_err).median;
    const double w = ext_test::spread_of(width_err).median;
    const double d = ext_test::spread_of(distance_err).median;
    const double p = ext_test::spread_of(moved).median;
    std::printf("height %.3f m, width %.3f m, distance %.4f, foot %.2f px (medians of %zu)\n", h, w,
                d, p, height_err.size());
    ASSERT_GT(height_err.size(), 300u);
    // A tight box loses the margin taken for a detector's: a few
    // centimetres and a pixel or two.
    EXPECT_LT(h, 0.08);
    EXPECT_LT(w, 0.07);
    EXPECT_LT(d, 0.01);
    EXPECT_LT(p, 2.5);
    EXPECT_GE(given_same_ray, given_checked * 95 / 100);
}

// Vehicles (boxes 3.6-5 m long, 1.4-1.8 m tall, turned any way) seen by a fixed master
// looking down at 25-50 degrees, through its exact geometry: the box runs
// from the near bottom edge to the far top edge, and the point aimed at is
// the solid's middle, not where the box's centre's ray meets it: a car's
// cuboid placed on the ground to fill the box.
TEST(StandingVehicles, AFixedMasterAimsAtTheMiddleOfTheSolid) {
    const auto vehicle = [](const Installation &inst, Rng &rng) {
        return ext_test::random_standing_target(inst, {0, 1}, rng);
    };
    for (double offset : {0.0, 2.0}) {
        Rng rng(77);
        std::vector<double> aimed, centre;
        for (int k = 0; k < 12; ++k) {
            const double heading = rng.uniform(0, 2 * kPi);
            const double tilt = rng.uniform(25, 50) * kDeg;
            const Vec3 at = offset_of(rng, offset);
            Installation inst = ext_test::metric_fixed(heading, tilt, 0, at);
            inst.dome_heading = rng.uniform(0, 2 * kPi);
            Host host(inst);
            const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
            for (int j = 0; j < 40; ++j) {
                const StandingTarget t = vehicle(inst, rng);
                PixelBox box{};
                if (!ext_test::detector_box(inst, t, {4, 4, 1.5}, rng, &box)) continue;
                QZFPTZ_LOCATE_RESULT r{}, plain{};
                ASSERT_EQ(ext_test::locate_box(host, block, box, at_fraction(0.5), &r),
                          QZFPTZ_EXT_OK);
                ASSERT_EQ(ext_test::locate_box(host, block, box, {0, 0, 0}, &plain), QZFPTZ_EXT_OK);
                aimed.push_back(ext_test::reading_error_deg(inst, r, t.at(0.5)));
                centre.push_back(ext_test::reading_error_deg(inst, plain, t.at(0.5)));
            }
        }
        const ext_test::Spread a = ext_test::spread_of(aimed), c = ext_test::spread_of(centre);
        std::printf(
            "vehicles, fixed master, %.0f m: %.3f / %.3f deg (box centre %.3f / %.3f, %zu)\n",
            offset, a.median, a.p95, c.median, c.p95, aimed.size());
        ASSERT_GT(aimed.size(), 150u);
        // Reached 0.47 / 2.4 and 0.45 / 2.8 against the centre's 1.6 / 5.1 and
        // 1.8 / 5.9 (186 boxes in view each).
        EXPECT_LT(a.median, 0.6) << offset;
        EXPECT_LT(a.median, 0.4 * c.median) << offset;
        EXPECT_LT(a.p95, 0.6 * c.p95) << offset;
    }
}

// Cars (boxes 3.6-5 m long, 1.6-1.9 m wide, 1.4-1.8 m tall, turned any way)
// under a ceiling fisheye, through a calibration with the mount height: the
// box is the picture of the car's bottom and top outlines, so the footprint's
// middle lies well inside the box's centre (toward the lens axis), not along
// its ray. Through the library's own lens and through lenses it learns.
TEST(StandingVehicles, ACeilingFisheyeAimsAtTheMiddleOfTheCar) {
    struct Cell {
        int lens_family;  // 0: the configured lens; else the lens learnt
        double offset;
        double median_max;
    };
    // Reached 0.41, 0.47, 0.53 and 0.43 (95th 2.9, 2.7, 3.4, 2.7) against the
    // box centre's 1.5, 2.2, 2.1 and 1.1 (4.2, 4.7, 4.9, 3.3): cars far from a
    // usual car's 4.5 m seen end on leave the tail.
    const Cell cells[] = {{0, 0, 0.5}, {0, 2, 0.55}, {2, 1, 0.65}, {3, 1, 0.55}};
    const auto vehicle = [](const Installation &inst, Rng &rng) {
        return ext_test::random_standing_target(inst, {0, 1}, rng);
    };
    uint64_t seed = 120;
    for (const Cell &c : cells) {
        Rng rng(seed++);
        std::vector<double> aimed, centre;
        for (int k = 0; k < 30; ++k) {
            Installation inst = ext_test::random_installation(rng, true, offset_of(rng, c.offset));
            if (c.lens_family != 0) inst.lens = ext_test::fisheye_lens(rng, c.lens_family);
            Host host(inst);
            const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 12, 1.0, rng);
            const ext_test::CalibrationRun run =
                host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
            for (int j = 0; j < 20; ++j) {
                const StandingTarget t = vehicle(inst, rng);
                PixelBox box{};
                if (!ext_test::detector_box(inst, t, {4, 4, 1.5}, rng, &box)) continue;
                QZFPTZ_LOCATE_RESULT r{}, plain{};
                ASSERT_EQ(ext_test::locate_box(host, run.block, box, at_fraction(0.5), &r),
                          QZFPTZ_EXT_OK);
                ASSERT_EQ(ext_test::locate_box(host, run.block, box, {0, 0, 0}, &plain),
                          QZFPTZ_EXT_OK);
                aimed.push_back(ext_test::reading_error_deg(inst, r, t.at(0.5)));
                centre.push_back(ext_test::reading_error_deg(inst, plain, t.at(0.5)));
            }
        }
        const ext_test::Spread a = ext_test::spread_of(aimed), m = ext_test::spread_of(centre);
        std::printf(
            "cars, fisheye, lens %d, %.0f m: %.3f / %.3f deg (box centre %.3f / %.3f, %zu)\n",
            c.lens_family, c.offset, a.median, a.p95, m.median, m.p95, aimed.size());
        ASSERT_GT(aimed.size(), 300u);
        EXPECT_LE(a.median, c.median_max) << c.lens_family << " " << c.offset;
        EXPECT_LT(a.median, 0.45 * m.median) << c.lens_family << " " << c.offset;
        EXPECT_LT(a.p95, 0.9 * m.p95) << c.lens_family << " " << c.offset;
    }
}

// A margin around the target costs the point aimed at about what it costs
// the box's centre (nothing, drawn alike on every side): boxes 6 px wider
// all round move the errors by hundredths of a degree.
TEST(StandingMargin, CostsAboutWhatItCostsTheCentre) {
    const auto person = [](const Installation &inst, Rng &rng) {
        return ext_test::random_standing_target(inst, {1, 0}, rng);
    };
    for (bool people : {false, true}) {
        std::vector<double> tight, wide;
        for (double margin : {0.0, 6.0}) {
            Rng rng(75);
            std::vector<double> &out = margin > 0 ? wide : tight;
            for (int k = 0; k < 10; ++k) {
                Installation inst = ext_test::random_installation(rng, true, offset_of(rng, 1));
                Host host(inst);
                const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
                const Errors e =
                    people ? measure(host, block, {margin, margin, 0}, 0.5, 40, rng, person)
                           : measure(host, block, {margin, margin, 0}, 0.5, 40, rng, post);
                out.insert(out.end(), e.angle.begin(), e.angle.end());
            }
        }
        const ext_test::Spread a = ext_test::spread_of(tight), b = ext_test::spread_of(wide);
        std::printf("%s: tight %.3f / %.3f, 6 px margin %.3f / %.3f deg\n",
                    people ? "people" : "posts", a.median, a.p95, b.median, b.p95);
        EXPECT_LT(b.median - a.median, 0.03) << people;
        EXPECT_LT(b.p95 - a.p95, 0.1) << people;
    }
}

// The zoom frames the target as tall as it is at its distance: a post's
// height just fills the dome's view (33.7 degrees at zoom 10, narrowing as
// 10 / zoom in tangent) at the zoom chosen, to a table step.
TEST(StandingZoom, FramesTheTargetsRealHeight) {
    std::vector<int32_t> table;
    for (int32_t z = 10; z <= 600; z += 5) table.push_back(z);
    Rng rng(76);
    std::vector<double> ratio;
    for (int k = 0; k < 6; ++k) {
        Installation inst = ext_test::random_installation(rng, true, offset_of(rng, 1.5));
        Host host(inst, table);
        const QZFPTZ_EXT_BLOCK block = ext_test::exact_block(inst);
        for (int j = 0; j < 40; ++j) {
            StandingTarget t = post(inst, rng);
            t.height = rng.uniform(1.2, 1.9);
            PixelBox box{};
            if (!ext_test::tight_box(inst, t, &box)) continue;
            QZFPTZ_LOCATE_RESULT r{};
            QZFPTZ_EXT_LOCATE_INFO info{};
            ASSERT_EQ(
                ext_test::locate_box(host, block, box, {QZFPTZ_EXT_AIM_STANDING, 0, 0}, &r, &info),
                QZFPTZ_EXT_OK);
            if (info.aim != QZFPTZ_EXT_AIMED_ON_GROUND) continue;
            // The post's angle from the dome, about its middle.
            double foot[3], top[3];
            ext_test::dome_truth(inst, t.at(0), foot);
            ext_test::dome_truth(inst, t.at(1), top);
            const double angle = ext_test::angle_between_deg(foot, top) * kDeg;
            const double wanted = 10 * std::tan(0.5 * 33.7 * kDeg) / std::tan(0.5 * angle);
            if (wanted < 15 || wanted > 550) continue;
            ratio.push_back(r.zoom / wanted);
        }
    }
    const ext_test::Spread s = ext_test::spread_of(ratio);
    std::printf("zoom against the post's height: median %.3f, 95th %.3f (%zu)\n", s.median, s.p95,
                ratio.size());
    ASSERT_GT(ratio.size(), 100u);
    EXPECT_NEAR(s.median, 1, 0.05);
    EXPECT_LT(s.p95, 1.2);
}

// Calibrated from 8 spread pairs with 2 px clicks and the mounting height,
// dome co-located, 1 m and 2 m away: posts 0.1-1.9 m in boxes with a 4 px
// margin meet the targets asked for (median 0.20, 95th 0.45 degrees);
// people in boxes with a 0-6 px margin and 1.5 px of jitter hold what they
// reach (0.20 / 0.47, 0.22 / 0.66, 0.26 / 0.88). Both stay well below the
// rectangle's centre's 95th percentile.
TEST(StandingAccuracy, CalibratedDomesCoLocatedAndOffset) {
    struct Cell {
        bool people;
        double offset;
        double median_max, p95_max;
    };
    const Cell cells[] = {
        {false, 0, 0.2, 0.45}, {false, 1, 0.2, 0.45}, {false, 2, 0.2, 0.45},
        {true, 0, 0.24, 0.55}, {true, 1, 0.27, 0.75}, {true, 2, 0.3, 1.0},
    };
    const auto person = [](const Installation &inst, Rng &rng) {
        return ext_test::random_standing_target(inst, {1, 0}, rng);
    };
    uint64_t seed = 80;
    for (const Cell &c : cells) {
        Rng rng(seed++);
        std::vector<double> errors, centre;
        for (int k = 0; k < 100; ++k) {
            Installation inst = ext_test::random_installation(rng, true, offset_of(rng, c.offset));
            inst.pan_sense = rng.uniform() < 0.5 ? 1 : -1;
            Host host(inst);
            const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 8, 2.0, rng);
            const ext_test::CalibrationRun run =
                host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
            const ext_test::BoxStyle style =
                c.people ? ext_test::BoxStyle{0, 6, 1.5} : ext_test::BoxStyle{4, 4, 0};
            for (int j = 0; j < 30; ++j) {
                const StandingTarget t = c.people ? person(inst, rng) : post(inst, rng);
                PixelBox box{};
                if (!ext_test::detector_box(inst, t, style, rng, &box)) continue;
                QZFPTZ_LOCATE_RESULT r{}, plain{};
                ASSERT_EQ(
                    ext_test::locate_box(host, run.block, box, {QZFPTZ_EXT_AIM_STANDING, 0, 0}, &r),
                    QZFPTZ_EXT_OK);
                ASSERT_EQ(ext_test::locate_box(host, run.block, box, {0, 0, 0}, &plain),
                          QZFPTZ_EXT_OK);
                errors.push_back(ext_test::reading_error_deg(inst, r, t.at(0.5)));
                centre.push_back(ext_test::reading_error_deg(inst, plain, t.at(0.5)));
            }
        }
        const ext_test::Spread s = ext_test::spread_of(errors), m = ext_test::spread_of(centre);
        std::printf("%-6s %.0f m: %.3f / %.3f deg (the rectangle's centre %.3f / %.3f)\n",
                    c.people ? "people" : "posts", c.offset, s.median, s.p95, m.median, m.p95);
        EXPECT_LE(s.median, c.median_max) << c.people << " " << c.offset;
        EXPECT_LE(s.p95, c.p95_max) << c.people << " " << c.offset;
        EXPECT_LT(s.p95, 0.8 * m.p95) << c.people << " " << c.offset;
    }
}

// A fisheye whose lens the configuration does not model (equisolid and
// stereographic with higher terms, the default curve configured): the
// calibration learns the lens and the box is measured through it, as
// accurately as through the library's own lens.
TEST(StandingAccuracy, ThroughALearntLens) {
    Rng rng(90);
    std::vector<double> errors;
    int learnt = 0;
    for (int k = 0; k < 40; ++k) {
        Installation inst = ext_test::random_installation(rng, true, offset_of(rng, 1));
        inst.lens = ext_test::fisheye_lens(rng, 2 + k % 2);
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 12, 1.0, rng);
        const ext_test::CalibrationRun run =
            host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, inst.mount_height);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        if (run.report.lens_kind != QZFPTZ_EXT_LENS_NONE) ++learnt;
        const Errors e = measure(host, run.block, {4, 4, 0}, 0.5, 30, rng, post);
        errors.insert(errors.end(), e.angle.begin(), e.angle.end());
    }
    const ext_test::Spread s = ext_test::spread_of(errors);
    std::printf("posts through a learnt lens (%d of 40 learnt): %.3f / %.3f deg\n", learnt,
                s.median, s.p95);
    EXPECT_GE(learnt, 30);
    EXPECT_LE(s.median, 0.2);
    EXPECT_LE(s.p95, 0.45);
}

}  // namespace
