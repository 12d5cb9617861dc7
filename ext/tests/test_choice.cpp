// How AUTO chooses among its models where one of them is wrong (few pairs,
// a dome away from the master, a dome base that leans), what it reports of
// each candidate, and the error it says to expect; judged by locating
// ground targets of the synthetic installations, whose physics the library
// does not share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/ext_core_candidate.h"
#include "api/ext_instance.h"
#include "fit/ext_choice.h"
#include "fit/ext_refine.h"
#include "support/host.h"

namespace {

using ext_test::Host;
using ext_test::Rng;
using ext_test::Vec3;

constexpr double kPi = 3.14159265358979323846;

Vec3 offset_of(Rng &rng, double m) {
    const double a = rng.uniform(0, 2 * kPi);
    return {m * std::cos(a), m * std::sin(a), 0};
}

double median_of(std::vector<double> v) {
    return v.empty() ? -1 : ext_test::spread_of(std::move(v)).median;
}

// count ground pairs drawn from one corner of the picture (a fisheye's
// sector of 60 degrees between half and nine tenths of its radius).
ext_test::Pairs bunched_pairs(const ext_test::Installation &inst, int32_t count, double noise_px,
                              Rng &rng) {
    ext_test::Pairs out;
    for (int32_t k = 0; out.count() < count && k < 1000; ++k) {
        const double a = inst.fisheye ? rng.uniform(0.5, 0.9) : rng.uniform(0.05, 0.35);
        const double b = inst.fisheye ? rng.uniform(0, kPi / 3) : rng.uniform(0.55, 0.95);
        Vec3 g{};
        double x = 0, y = 0;
        if (!ext_test::ground_point(inst, a, b, &g) || !ext_test::project(inst, g, &x, &y))
            continue;
        int32_t pan = 0, tilt = 0;
        ext_test::dome_reading(inst, g, &pan, &tilt);
        out.x.push_back(ext_test::to_norm(std::round(x + noise_px * rng.gauss()), inst.width));
        out.y.push_back(ext_test::to_norm(std::round(y + noise_px * rng.gauss()), inst.height));
        out.pan.push_back(pan);
        out.tilt.push_back(tilt);
        out.world.push_back(g);
    }
    return out;
}

// One installation calibrated by AUTO with the mounting height, and its
// median pointing error over ground targets.
struct Fitted {
    ext_test::CalibrationRun run;
    double median_error;
};

Fitted fit_and_judge(Host &host, const ext_test::Pairs &pairs, Rng &rng) {
    Fitted f{host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, host.installation().mount_height), -1};
    if (f.run.status != QZFPTZ_EXT_OK) return f;
    std::vector<double> errors;
    for (const Vec3 &t : ext_test::ground_targets(host.installation(), 40, rng)) {
        const double e = host.locate_error(f.run.block, t);
        if (e >= 0) errors.push_back(e);
    }
    f.median_error = median_of(errors);
    return f;
}

int32_t candidate_of(int32_t model) {
    if (model == QZFPTZ_EXT_MODEL_ROTATION) return QZFPTZ_EXT_CANDIDATE_ROTATION;
    if (model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) return QZFPTZ_EXT_CANDIDATE_LEVEL_PLANE;
    return QZFPTZ_EXT_CANDIDATE_PLANE;
}

// Whether a candidate's own figures say it fits: leave-one-out (where
// computed) within a degree and its residuals' scatter within half of one.
bool figures_fit(const QZFPTZ_EXT_REPORT &r, int32_t k) {
    return r.candidate_fitted[k] && r.candidate_spare[k] > 0 && r.candidate_scatter_deg[k] >= 0 &&
           r.candidate_scatter_deg[k] <= 0.5 && r.candidate_loo_deg[k] <= 1.0;
}

struct FewPairsCase {
    const char *name;
    bool fisheye;
    double offset_m;
    int32_t pairs;
    double median_max;  // over the installations' medians
};

TEST(AutoChoice, FewPairsNeverKeepAModelTheirFiguresCallDegreesOff) {
    // With 4 or 5 pairs a fisheye's rotation fits a dome a metre away with
    // degrees of residual, and a plane passes exactly through 4 pairs.
    const FewPairsCase cases[] = {
        {"fisheye 4 pairs co-located", true, 0, 4, 0.25},
        {"fisheye 4 pairs 1 m", true, 1, 4, 0.30},
        {"fisheye 4 pairs 2 m", true, 2, 4, 0.30},
        {"fixed 4 pairs co-located", false, 0, 4, 0.20},
        {"fixed 4 pairs 1 m", false, 1, 4, 0.25},
        {"fixed 5 pairs 2 m", false, 2, 5, 0.25},
    };
    uint64_t seed = 7100;
    for (const FewPairsCase &c : cases) {
        Rng rng(seed++);
        std::vector<double> medians;
        int32_t far_off = 0;
        for (int32_t k = 0; k < 30; ++k) {
            ext_test::Installation inst =
                ext_test::random_installation(rng, c.fisheye, offset_of(rng, c.offset_m));
            inst.pan_sense = rng.uniform() < 0.5 ? 1 : -1;
            Host host(inst);
            const Fitted f =
                fit_and_judge(host, ext_test::spread_pairs(inst, c.pairs, 2, rng), rng);
            ASSERT_EQ(f.run.status, QZFPTZ_EXT_OK) << c.name << " " << k;
            const QZFPTZ_EXT_REPORT &r = f.run.report;
            const int32_t chosen = candidate_of(r.model);
            bool another_fits = false;
            for (int32_t j = 0; j < 3; ++j) another_fits = another_fits || figures_fit(r, j);
            if (another_fits) {
                EXPECT_TRUE(figures_fit(r, chosen)) << c.name << " " << k << " model " << r.model;
            }
            EXPECT_EQ(r.fit_checkable, 1) << c.name << " " << k;
            // The plane through 4 pairs has nothing left over.
            if (c.pairs == 4) {
                EXPECT_EQ(r.candidate_spare[QZFPTZ_EXT_CANDIDATE_PLANE], 0);
            }
            medians.push_back(f.median_error);
            if (f.median_error > 1) ++far_off;
        }
        EXPECT_LE(median_of(medians), c.median_max) << c.name;
        EXPECT_LE(far_off, 1) << c.name;
    }
}

TEST(AutoChoice, APlaneNamedThroughFourPairsSaysNothingChecksIt) {
    Rng rng(7200);
    for (bool fisheye : {true, false}) {
        const ext_test::Installation inst =
            ext_test::random_installation(rng, fisheye, offset_of(rng, 1));
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 4, 2, rng);
        const ext_test::CalibrationRun plane = host.calibrate(pairs, QZFPTZ_EXT_MODEL_PLANE);
        ASSERT_EQ(plane.status, QZFPTZ_EXT_OK);
        EXPECT_EQ(plane.report.fit_checkable, 0) << fisheye;
        EXPECT_LT(plane.report.rms_residual_deg, 1e-6) << fisheye;
        EXPECT_EQ(plane.report.candidate_scatter_deg[QZFPTZ_EXT_CANDIDATE_PLANE], -1) << fisheye;
        const ext_test::CalibrationRun chosen = host.calibrate(pairs);
        ASSERT_EQ(chosen.status, QZFPTZ_EXT_OK);
        EXPECT_EQ(chosen.report.fit_checkable, 1) << fisheye;
        EXPECT_NE(chosen.report.model, QZFPTZ_EXT_MODEL_PLANE) << fisheye;
    }
}

TEST(AutoChoice, ALeaningDomeBaseIsMeasuredAndTakesThePlane) {
    // A dome 1.5 m from a fisheye, 12 pairs of 1 px clicks: a base leaning 4
    // degrees shows in the level plane's residuals; a level one does not.
    for (double lean_deg : {0.0, 4.0}) {
        Rng rng(lean_deg > 0 ? 7300 : 7301);
        int32_t measured = 0, plane = 0;
        const int32_t installations = 12;
        for (int32_t k = 0; k < installations; ++k) {
            ext_test::Installation inst =
                ext_test::random_installation(rng, true, offset_of(rng, 1.5));
            inst.base_lean = lean_deg * kPi / 180;
            inst.base_lean_heading = rng.uniform(0, 2 * kPi);
            Host host(inst);
            const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 12, 1, rng);
            const ext_test::CalibrationRun run = host.calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 5);
            ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
            ASSERT_EQ(run.report.has_base_tilt, 1);
            if (std::fabs(run.report.base_tilt_deg - lean_deg) < 1) ++measured;
            if (run.report.model == QZFPTZ_EXT_MODEL_PLANE) ++plane;
        }
        EXPECT_GE(measured, installations - 2) << lean_deg;
        if (lean_deg > 0) {
            EXPECT_GE(plane, installations - 2);
        } else {
            EXPECT_LE(plane, 2);
        }
    }
}

TEST(ExpectedError, TracksTheErrorTheTargetsMeasureAndGrowsForBunchedPairs) {
    for (bool fisheye : {true, false}) {
        Rng rng(fisheye ? 7400 : 7401);
        std::vector<double> ratios, spread_expected, bunched_expected;
        for (int32_t k = 0; k < 30; ++k) {
            ext_test::Installation inst =
                ext_test::random_installation(rng, fisheye, offset_of(rng, 1));
            Host host(inst);
            const Fitted spread = fit_and_judge(host, ext_test::spread_pairs(inst, 4, 2, rng), rng);
            const Fitted bunched = fit_and_judge(host, bunched_pairs(inst, 4, 2, rng), rng);
            ASSERT_EQ(spread.run.status, QZFPTZ_EXT_OK);
            ASSERT_GT(spread.run.report.expected_error_deg, 0);
            ratios.push_back(spread.median_error / spread.run.report.expected_error_deg);
            spread_expected.push_back(spread.run.report.expected_error_deg);
            if (bunched.run.status == QZFPTZ_EXT_OK) {
                bunched_expected.push_back(bunched.run.report.expected_error_deg);
            }
        }
        const double ratio = median_of(ratios);
        EXPECT_GT(ratio, 1.0 / 3) << fisheye;
        EXPECT_LT(ratio, 3.0) << fisheye;
        EXPECT_GT(median_of(bunched_expected), 1.5 * median_of(spread_expected)) << fisheye;
    }
}

// The rules on figures alone, each case a situation the fits end in:
// rotation, level plane and plane, the simplest first.
struct RuleCase {
    const char *name;
    int32_t used;
    fptz_ext::CandidateFigures c[3];
    int32_t fallback;
    int32_t chosen, reason;
    bool checkable;
};

TEST(AutoChoice, RulesOnTheCandidatesFigures) {
    using F = fptz_ext::CandidateFigures;
    const F none{false, 0, -1, -1, -1};
    const RuleCase cases[] = {
        {"a rotation degrees off is passed over",
         8,
         {F{true, 13, 3.5, 3.0, 3000}, F{true, 10, 0.30, 0.20, 10}, F{true, 8, 0.32, 0.19, 9}},
         -1,
         1,
         QZFPTZ_EXT_REASON_LOWER_LOO,
         true},
        {"its residuals alone call it off when its refits cannot",
         4,
         {F{true, 5, 4.9, 3.3, 900}, F{true, 2, 6.4, 0.08, 1.5}, F{true, 0, -1, 0, 0}},
         -1,
         1,
         QZFPTZ_EXT_REASON_OTHERS_OFF,
         true},
        {"the plane through 4 pairs is passed over for one that can be checked",
         4,
         {F{true, 4, 0.20, 0.10, 5}, F{true, 1, -1, 0.05, 0.5}, F{true, 0, -1, 0, 0}},
         2,
         0,
         QZFPTZ_EXT_REASON_FEW_PAIRS,
         true},
        {"with nothing to check any, the fallback, said unchecked",
         4,
         {none, none, F{true, 0, -1, 0, 0}},
         2,
         2,
         QZFPTZ_EXT_REASON_FEW_PAIRS,
         false},
        {"a tie where the simpler one's residuals show a bias",
         8,
         {F{true, 13, 3.5, 3.0, 3000}, F{true, 10, 0.30, 0.30, 40}, F{true, 8, 0.31, 0.15, 8}},
         -1,
         2,
         QZFPTZ_EXT_REASON_SIMPLER_BIASED,
         true},
        {"a tie within noise keeps the simpler one",
         8,
         {F{true, 13, 3.5, 3.0, 3000}, F{true, 10, 0.30, 0.16, 10}, F{true, 8, 0.29, 0.15, 8.5}},
         -1,
         1,
         QZFPTZ_EXT_REASON_LOWER_LOO,
         true},
        {"a bias without a tie keeps the simpler one",
         8,
         {F{true, 13, 3.5, 3.0, 3000}, F{true, 10, 0.30, 0.30, 40}, F{true, 8, 0.40, 0.15, 8}},
         -1,
         1,
         QZFPTZ_EXT_REASON_LOWER_LOO,
         true},
        {"a clearly lower leave-one-out error",
         8,
         {F{true, 13, 0.50, 0.40, 50}, F{true, 10, 0.30, 0.20, 12}, F{true, 8, 0.29, 0.19, 11}},
         -1,
         1,
         QZFPTZ_EXT_REASON_LOWER_LOO,
         true},
    };
    for (const RuleCase &c : cases) {
        const fptz_ext::Choice got = fptz_ext::choose_candidate(c.c, 3, c.used, c.fallback);
        EXPECT_EQ(got.chosen, c.chosen) << c.name;
        EXPECT_EQ(got.reason, c.reason) << c.name;
        EXPECT_EQ(got.checkable, c.checkable) << c.name;
    }
}

}  // namespace

namespace {

TEST(CoreCandidate, ItsMapPointsAsTheCoresOwnLocateDoes) {
    // The core's residuals (its own locate, truncating to decidegrees)
    // against the extension's prediction through the map made of the
    // core's six values, pair by pair.
    Rng rng(7500);
    int32_t compared = 0;
    for (int32_t k = 0; k < 8; ++k) {
        ext_test::Installation inst = ext_test::random_installation(rng, false, offset_of(rng, 0));
        inst.roll = 0;
        inst.pan_sense = -1;  // the dome's pan against the master's azimuth, as the core has it
        Host host(inst);
        const ext_test::Pairs pairs = ext_test::spread_pairs(inst, 8, 0.5, rng);
        const QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
        QZFPTZ_EXT_REPORT core = ext_test::sized<QZFPTZ_EXT_REPORT>();
        unsigned char block[QZFPTZ_FISHEYE_BLOCK_SIZE];
        int32_t size = 0;
        // Its six values and residuals are reported also where its residual
        // test refuses them.
        const int32_t rc =
            QZFPTZ_EXT_CalibrateCore(host.memory(), &p, nullptr, block, &size, &core);
        if (rc != QZFPTZ_EXT_OK && rc != QZFPTZ_EXT_ERR_REFUSED) continue;
        fptz_ext::PairSet rays;
        fptz_ext::pairs_as_rays(host.memory(), &p, &rays);
        double map[9];
        fptz_ext::core_fixed_map(core.fixed_values, rays.optics, map);
        ++compared;
        for (int32_t i = 0; i < pairs.count(); ++i) {
            // The core truncates pan and tilt to decidegrees (0.14 together)
            // and the pixel to a whole reference pixel (some 0.05 degree).
            EXPECT_NEAR(fptz_ext::pair_error_deg(rays, i, map), core.residual_deg[i], 0.2)
                << k << " pair " << i;
        }
    }
    EXPECT_GE(compared, 4);  // the core's residual test passes most of them
}

}  // namespace
