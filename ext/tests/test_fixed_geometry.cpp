// A fixed master's metric geometry (QZFPTZ_EXT_FLAG_FIXED_GEOMETRY or a
// host's field of view, with the mounting height): its focal length, the
// dome's offset and height judged against the synthetic installation's own
// cameras, their standard errors against the scatter over many
// installations, and standing targets located through the block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/host.h"
#include "support/standing.h"

namespace {

using ext_test::CalibrationRun;
using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
// The core's reference frame is 1280 pixels wide.
constexpr double kReferenceWidth = 1280;

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Installation fixed_camera(Rng &rng, double tilt, double focal, Vec3 offset) {
    Installation inst = ext_test::random_installation(rng, false, offset);
    inst.tilt = tilt;
    inst.focal = focal;
    return inst;
}

Vec3 offset_of(Rng &rng, double m) {
    const double a = rng.uniform(0, 2 * kPi);
    return {m * std::cos(a), m * std::sin(a), 0};
}

// What the installation's cameras are: the focal length in reference
// pixels, the dome's position in the master's frame (x right, y down in
// the picture, z along the view) and its height.
struct Truth {
    double focal_px;
    double offset[3];
    double dome_height;
};

Truth truth_of(const Installation &inst) {
    Truth t{};
    t.focal_px = inst.focal * kReferenceWidth / inst.width;
    Vec3 x{}, y{}, z{};
    ext_test::master_axes(inst, &x, &y, &z);
    const Vec3 m = ext_test::master_position(inst);
    const Vec3 d = ext_test::dome_position(inst);
    const Vec3 w{d.x - m.x, d.y - m.y, d.z - m.z};
    t.offset[0] = dot(w, x);
    t.offset[1] = dot(w, y);
    t.offset[2] = dot(w, z);
    t.dome_height = d.z;
    return t;
}

CalibrationRun calibrate_fixed(Host &host, const Pairs &pairs, double hfov_deg = 0,
                               int32_t flags = QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) {
    CalibrationRun run;
    QZFPTZ_EXT_CALI_PARAM p =
        host.param(pairs, QZFPTZ_EXT_MODEL_AUTO, host.installation().mount_height, flags);
    p.master_hfov_deg = hfov_deg;
    run.status = QZFPTZ_EXT_Calibrate(host.memory(), &p, &run.block, &run.report);
    return run;
}

// Tilted masters with spread pairs: the focal length, offset and dome
// height come out within a few of their standard errors of the cameras'.
TEST(FixedGeometry, RecoveredWhereThePairsPinTheFocalLength) {
    struct Row {
        double tilt_deg, focal, offset_m;
    };
    const Row rows[] = {
        {25, 1100, 0}, {25, 1100, 1}, {40, 1500, 2}, {35, 800, 1}, {55, 1300, 2},
    };
    Rng rng(501);
    for (const Row &row : rows) {
        const Installation inst =
            fixed_camera(rng, row.tilt_deg * kDeg, row.focal, offset_of(rng, row.offset_m));
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
        const CalibrationRun run = calibrate_fixed(host, pairs);
        const QZFPTZ_EXT_REPORT &r = run.report;
        const Truth t = truth_of(inst);
        SCOPED_TRACE(testing::Message() << "tilt " << row.tilt_deg << ", f " << row.focal << ", "
                                        << row.offset_m << " m");
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(r.has_offset, 1);
        EXPECT_EQ(r.focal_source, QZFPTZ_EXT_FOCAL_FITTED);
        EXPECT_EQ(r.focal_determined, 1);
        EXPECT_EQ(run.block.size, QZFPTZ_EXT_BLOCK_SIZE_V2);
        EXPECT_EQ(run.block.bytes[10] & 9, 9);  // geometry and focal length
        ASSERT_EQ(r.has_spread, 1);
        EXPECT_GT(r.focal_length_sd_px, 0);
        EXPECT_LT(std::fabs(r.focal_length_px - t.focal_px), 4 * r.focal_length_sd_px + 2);
        EXPECT_LT(r.focal_length_sd_px, 0.05 * r.focal_length_px);
        EXPECT_NEAR(r.hfov_deg, 2 * std::atan(kReferenceWidth / 2 / r.focal_length_px) / kDeg,
                    1e-9);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GT(r.offset_sd_m[k], 0) << k;
            EXPECT_LT(std::fabs(r.offset_m[k] - t.offset[k]), 4 * r.offset_sd_m[k] + 0.02) << k;
        }
        EXPECT_LT(std::fabs(r.dome_height_m - t.dome_height), 4 * r.dome_height_sd_m + 0.02);
    }
}

// The standard errors say how far the values scatter: over many
// installations the errors over them are about unit normal.
TEST(FixedGeometry, StandardErrorsMatchTheScatter) {
    Rng rng(502);
    std::vector<double> z;
    for (int k = 0; k < 40; ++k) {
        // Drawn one at a time: the order of a call's arguments is the
        // compiler's, and every build must see the same installations.
        const double tilt = rng.uniform(25, 50) * kDeg;
        const double focal = rng.uniform(900, 1500);
        const Vec3 at = offset_of(rng, 1);
        Installation inst = fixed_camera(rng, tilt, focal, at);
        // Principal points as far off the middle as lens mounts leave them
        // (1.5 % of the width, what the fit's prior takes).
        inst.principal_x = 960 + 0.015 * 1920 * rng.gauss();
        inst.principal_y = 540 + 0.015 * 1920 * rng.gauss();
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 10, 2, rng);
        const CalibrationRun run = calibrate_fixed(host, pairs);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        const QZFPTZ_EXT_REPORT &r = run.report;
        if (r.has_focal_estimate == 0 || r.has_spread == 0) continue;
        const Truth t = truth_of(inst);
        z.push_back((r.focal_estimate_px - t.focal_px) / r.focal_estimate_sd_px);
        for (int a = 0; a < 3; ++a) z.push_back((r.offset_m[a] - t.offset[a]) / r.offset_sd_m[a]);
        z.push_back((r.dome_height_m - t.dome_height) / r.dome_height_sd_m);
    }
    ASSERT_GT(z.size(), 150u);
    double s2 = 0;
    int within2 = 0;
    for (double v : z) {
        s2 += v * v;
        within2 += std::fabs(v) < 2 ? 1 : 0;
    }
    const double rms = std::sqrt(s2 / static_cast<double>(z.size()));
    // Too small a spread claims more than the pairs tell; too large a one
    // makes the 5 % test refuse pairs that do pin the focal length down.
    EXPECT_GT(rms, 0.6);
    EXPECT_LT(rms, 1.6);
    EXPECT_GT(within2, 0.85 * static_cast<double>(z.size()));
}

// Straight down the focal length trades against the dome's height: the
// pairs cannot pin it, the block stays without geometry as without the
// flag, and the host's field of view gives it.
TEST(FixedGeometry, LookingStraightDownTakesTheHostsFieldOfView) {
    Rng rng(503);
    for (double offset : {0.0, 1.5}) {
        Installation inst = fixed_camera(rng, 90 * kDeg, 1000, offset_of(rng, offset));
        inst.dome_offset.z = -0.4;
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
        const Truth t = truth_of(inst);
        SCOPED_TRACE(testing::Message() << offset << " m");

        const CalibrationRun asked = calibrate_fixed(host, pairs);
        const CalibrationRun plain = calibrate_fixed(host, pairs, 0, 0);
        ASSERT_EQ(asked.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(plain.status, QZFPTZ_EXT_OK);
        EXPECT_EQ(asked.report.has_offset, 0);
        EXPECT_EQ(asked.report.focal_source, QZFPTZ_EXT_FOCAL_NONE);
        EXPECT_EQ(asked.report.has_focal_estimate, 1);
        EXPECT_EQ(asked.report.focal_determined, 0);
        EXPECT_EQ(plain.report.has_focal_estimate, 0);
        ASSERT_EQ(asked.block.size, plain.block.size);
        EXPECT_EQ(std::memcmp(asked.block.bytes, plain.block.bytes, plain.block.size), 0);

        const double hfov = 2 * std::atan(kReferenceWidth / 2 / t.focal_px) / kDeg;
        const CalibrationRun given = calibrate_fixed(host, pairs, hfov, 0);
        ASSERT_EQ(given.status, QZFPTZ_EXT_OK);
        const QZFPTZ_EXT_REPORT &r = given.report;
        ASSERT_EQ(r.has_offset, 1);
        EXPECT_EQ(r.focal_source, QZFPTZ_EXT_FOCAL_GIVEN);
        EXPECT_NEAR(r.hfov_deg, hfov, 1e-9);
        EXPECT_EQ(r.focal_length_sd_px, 0);
        // Looking straight down, the principal point's prior bounds the
        // offset across the view: its standard error says so.
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(std::fabs(r.offset_m[k] - t.offset[k]), 4 * r.offset_sd_m[k] + 0.02) << k;
        }
        EXPECT_LT(std::fabs(r.dome_height_m - t.dome_height), 4 * r.dome_height_sd_m + 0.02);
    }
}

// A fixed block with the geometry aims at a standing target's middle, not
// at its box's centre on the ground: a dome 1.5 m away sees the difference.
TEST(FixedGeometry, StandingTargetsThroughTheRecoveredGeometry) {
    Rng rng(504);
    std::vector<double> metric, picture;
    for (int k = 0; k < 6; ++k) {
        const double tilt = rng.uniform(25, 40) * kDeg;
        const double focal = rng.uniform(1000, 1400);
        const Vec3 at = offset_of(rng, 1.5);
        const Installation inst = fixed_camera(rng, tilt, focal, at);
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 10, 1, rng);
        const CalibrationRun with = calibrate_fixed(host, pairs);
        const CalibrationRun without = calibrate_fixed(host, pairs, 0, 0);
        ASSERT_EQ(with.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(with.report.has_offset, 1);
        ASSERT_EQ(without.status, QZFPTZ_EXT_OK);
        for (int j = 0; j < 40; ++j) {
            const ext_test::StandingTarget t = ext_test::random_standing_target(inst, {1, 0}, rng);
            ext_test::PixelBox box{};
            if (!ext_test::detector_box(inst, t, {4, 4, 1}, rng, &box)) continue;
            QZFPTZ_LOCATE_RESULT r{};
            QZFPTZ_EXT_LOCATE_INFO info = ext_test::sized<QZFPTZ_EXT_LOCATE_INFO>();
            ASSERT_EQ(ext_test::locate_box(host, with.block, box, {}, &r, &info), QZFPTZ_EXT_OK);
            EXPECT_EQ(info.aim, QZFPTZ_EXT_AIMED_ON_GROUND);
            metric.push_back(ext_test::reading_error_deg(inst, r, t.at(0.5)));
            ASSERT_EQ(ext_test::locate_box(host, without.block, box, {}, &r), QZFPTZ_EXT_OK);
            picture.push_back(ext_test::reading_error_deg(inst, r, t.at(0.5)));
        }
    }
    ASSERT_GT(metric.size(), 150u);
    const ext_test::Spread m = ext_test::spread_of(metric);
    const ext_test::Spread p = ext_test::spread_of(picture);
    std::printf("people 1.5 m away: %.3f / %.3f deg through the geometry, %.3f / %.3f without\n",
                m.median, m.p95, p.median, p.p95);
    EXPECT_LT(m.median, 0.25);
    EXPECT_LT(m.p95, 0.8);
    EXPECT_LT(m.median, 0.6 * p.median);
}

// A fisheye's geometry does not depend on the flag, and its offset lies
// within its standard errors of the cameras'.
TEST(FixedGeometry, FisheyeUnchangedByTheFlagAndWithinItsSpread) {
    Rng rng(505);
    for (double offset : {0.5, 2.0}) {
        const Installation inst = ext_test::random_installation(rng, true, offset_of(rng, offset));
        Host host(inst);
        const Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
        const CalibrationRun a = calibrate_fixed(host, pairs);
        const CalibrationRun b = calibrate_fixed(host, pairs, 70, 0);
        const CalibrationRun c = calibrate_fixed(host, pairs, 0, 0);
        ASSERT_EQ(a.status, QZFPTZ_EXT_OK);
        ASSERT_EQ(c.block.size, a.block.size);
        EXPECT_EQ(std::memcmp(a.block.bytes, c.block.bytes, c.block.size), 0);
        EXPECT_EQ(std::memcmp(b.block.bytes, c.block.bytes, c.block.size), 0);
        EXPECT_EQ(a.report.focal_source, QZFPTZ_EXT_FOCAL_NONE);
        EXPECT_EQ(a.report.has_focal_estimate, 0);
        ASSERT_EQ(a.report.has_offset, 1);
        ASSERT_EQ(a.report.has_spread, 1);
        const Vec3 d = ext_test::dome_position(inst);
        EXPECT_LT(std::fabs(a.report.dome_height_m - d.z), 4 * a.report.dome_height_sd_m + 0.02);
    }
}

}  // namespace
