// Flagging that scales with the clicks: clean pairs clicked sloppily, with
// click errors drawn from other distributions than the Gaussian the fit
// weighs by, are not accused; a mis-click among them still is; and the
// scatter the report reads off the pairs follows the one drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "support/flag_rule.h"
#include "support/host.h"

namespace {

using ext_test::ClickError;
using ext_test::Host;
using ext_test::Installation;
using ext_test::Pairs;
using ext_test::Rng;
using ext_test::Vec3;

constexpr double kTwoPi = 6.283185307179586;

// Click errors whose standard deviation along x and y is sd.
ClickError gaussian_clicks(double sd) {
    return [sd](Rng &rng, double *dx, double *dy) {
        *dx = sd * rng.gauss();
        *dy = sd * rng.gauss();
    };
}

ClickError uniform_clicks(double sd) {
    const double half = sd * std::sqrt(3.0);
    return [half](Rng &rng, double *dx, double *dy) {
        *dx = rng.uniform(-half, half);
        *dy = rng.uniform(-half, half);
    };
}

// Laplace: a sharper peak and heavier tails than the Gaussian.
ClickError laplace_clicks(double sd) {
    const double b = sd / std::sqrt(2.0);
    return [b](Rng &rng, double *dx, double *dy) {
        for (double *d : {dx, dy}) {
            const double u = rng.uniform(-0.5, 0.5);
            *d = (u < 0 ? b : -b) * std::log(1 - 2 * std::fabs(u));
        }
    };
}

// Student's t with 5 degrees of freedom: tails heavier than the
// Gaussian's (its fourth moment four times as large).
ClickError student_clicks(double sd) {
    constexpr int kFreedom = 5;
    const double scale = sd * std::sqrt((kFreedom - 2.0) / kFreedom);
    return [scale](Rng &rng, double *dx, double *dy) {
        for (double *d : {dx, dy}) {
            double chi2 = 0;
            for (int k = 0; k < kFreedom; ++k) {
                const double g = rng.gauss();
                chi2 += g * g;
            }
            *d = scale * rng.gauss() / std::sqrt(chi2 / kFreedom);
        }
    };
}

// Anywhere in a disc: no tails at all, every click near its edge as likely
// as near its middle.
ClickError disc_clicks(double sd) {
    const double radius = 2 * sd;
    return [radius](Rng &rng, double *dx, double *dy) {
        const double r = radius * std::sqrt(rng.uniform(0, 1));
        const double a = rng.uniform(0, kTwoPi);
        *dx = r * std::cos(a);
        *dy = r * std::sin(a);
    };
}

struct Clicks {
    const char *what;
    ClickError error;
};

std::vector<Clicks> sloppy_clicks() {
    return {{"uniform 5 px", uniform_clicks(5)}, {"laplace 5 px", laplace_clicks(5)}};
}

Installation drawn_installation(Rng &rng, bool fisheye, double offset_m) {
    const double a = rng.uniform(0, kTwoPi);
    return ext_test::random_installation(rng, fisheye,
                                         Vec3{offset_m * std::cos(a), offset_m * std::sin(a), 0});
}

TEST(ClickNoise, CleanPairsClickedToFivePixelsAreNotAccused) {
    for (const Clicks &clicks : sloppy_clicks()) {
        int32_t accused = 0, calibrations = 0;
        for (bool fisheye : {true, false}) {
            for (double offset : {0.0, 1.0}) {
                for (int32_t n : {8, 12}) {
                    for (uint64_t seed = 0; seed < 12; ++seed) {
                        Rng rng(7000 + seed);
                        const Installation inst = drawn_installation(rng, fisheye, offset);
                        Host host(inst);
                        const Pairs pairs = ext_test::spread_pairs(inst, n, clicks.error, rng);
                        // A fixed master's floor is raised by the host's figure only.
                        QZFPTZ_EXT_CALI_PARAM param = host.param(pairs);
                        param.click_accuracy_px = fisheye ? 0 : 5;
                        ext_test::CalibrationRun run;
                        run.status =
                            QZFPTZ_EXT_Calibrate(host.memory(), &param, &run.block, &run.report);
                        ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << clicks.what;
                        ++calibrations;
                        if (!ext_test::flagged_by_rule(run.report).empty()) ++accused;
                    }
                }
            }
        }
        // With the 2 px floor a clean pair was accused in about one
        // fisheye installation in six at 5 px.
        EXPECT_LE(accused, calibrations * 3 / 100) << clicks.what;
    }
}

// Without the host's figure, fisheye domes away from the master: a pair at the
// rim or far from the others misses by more when clean (its click moves the
// ray more there, the models predict it less well), and its bounds widen
// with it instead of accusing it.
TEST(ClickNoise, CleanPairsFarFromTheOthersAreNotAccusedWithoutTheHostsFigure) {
    const Clicks drawn[] = {{"student t 5 px", student_clicks(5)},
                            {"uniform disc 5 px", disc_clicks(5)}};
    for (const Clicks &clicks : drawn) {
        int32_t accused = 0, calibrations = 0;
        for (double offset : {1.0, 2.0}) {
            for (uint64_t seed = 0; seed < 40; ++seed) {
                Rng rng(7500 + seed);
                const Installation inst = drawn_installation(rng, true, offset);
                Host host(inst);
                const Pairs pairs = ext_test::spread_pairs(inst, 8, clicks.error, rng);
                const ext_test::CalibrationRun run = host.calibrate(pairs);
                ASSERT_EQ(run.status, QZFPTZ_EXT_OK) << clicks.what;
                ++calibrations;
                if (!ext_test::flagged_by_rule(run.report).empty()) ++accused;
                for (int32_t i = 0; i < pairs.count(); ++i) {
                    EXPECT_GE(run.report.flag_scale[i], 1.0) << clicks.what;
                }
            }
        }
        // Judging the pairs by one bound accused about one installation in
        // six with heavy-tailed clicks here; with each pair's own, one in
        // nine (the rest are pairs the search afresh still finds at the
        // 2 px floor).
        EXPECT_LE(accused, calibrations / 8) << clicks.what;
    }
}

TEST(ClickNoise, AMisClickAmongSloppyClicksIsStillFoundAlone) {
    struct Fault {
        const char *what;
        int kind;  // 0 pan 10 degrees off, 1 the click 300 norm units off
    };
    const Fault faults[] = {{"pan off", 0}, {"click off", 1}};
    for (const Clicks &clicks : sloppy_clicks()) {
        int32_t found = 0, planted = 0;
        for (const Fault &f : faults) {
            for (bool fisheye : {true, false}) {
                for (uint64_t seed = 0; seed < 12; ++seed) {
                    Rng rng(8000 + seed);
                    const Installation inst = drawn_installation(rng, fisheye, seed % 2 ? 1.0 : 0);
                    Host host(inst);
                    Pairs pairs = ext_test::spread_pairs(inst, 10, clicks.error, rng);
                    const int32_t wrong = static_cast<int32_t>(seed % 10);
                    if (f.kind == 0) pairs.pan[wrong] = (pairs.pan[wrong] + 100) % 3600;
                    if (f.kind == 1) {
                        const double a = rng.uniform(0, kTwoPi);
                        pairs.x[wrong] += static_cast<int32_t>(300 * std::cos(a));
                        pairs.y[wrong] += static_cast<int32_t>(300 * std::sin(a));
                    }
                    const ext_test::CalibrationRun run = host.calibrate(pairs);
                    ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
                    ++planted;
                    if (run.report.left_out == wrong &&
                        ext_test::flagged_by_rule(run.report) == std::vector<int32_t>{wrong}) {
                        ++found;
                    }
                }
            }
        }
        // A fixed master's click 300 norm units off is 1.5-2.5 degrees off
        // its leave-one-out prediction, about the floor of 5 px clicks: it is
        // found in four installations of five (the 2 px floor found every
        // one, at the price of one clean installation in six accused).
        EXPECT_GE(found, planted * 3 / 4) << clicks.what;
    }
}

// The scatter read off the pairs against the one drawn, over installations
// of both master kinds: its median within a fifth of the truth, whatever
// the distribution.
TEST(ClickNoise, TheScatterReadOffThePairsFollowsTheClicks) {
    struct Drawn {
        const char *what;
        double sd;
        ClickError error;
    };
    const Drawn drawn[] = {{"gaussian 2 px", 2, gaussian_clicks(2)},
                           {"uniform 4 px", 4, uniform_clicks(4)},
                           {"laplace 8 px", 8, laplace_clicks(8)}};
    for (const Drawn &d : drawn) {
        std::vector<double> read;
        for (bool fisheye : {true, false}) {
            for (uint64_t seed = 0; seed < 15; ++seed) {
                Rng rng(9000 + seed);
                const Installation inst = drawn_installation(rng, fisheye, seed % 3 * 0.5);
                Host host(inst);
                const Pairs pairs = ext_test::spread_pairs(inst, 12, d.error, rng);
                const ext_test::CalibrationRun run = host.calibrate(pairs);
                ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
                ASSERT_EQ(run.report.noise_source, QZFPTZ_EXT_NOISE_PAIRS) << d.what;
                EXPECT_GE(run.report.flag_floor_deg, QZFPTZ_EXT_FLAG_MIN_DEG);
                read.push_back(run.report.noise_px);
            }
        }
        const double median = ext_test::spread_of(read).median;
        EXPECT_GT(median, 0.8 * d.sd) << d.what;
        EXPECT_LT(median, 1.2 * d.sd) << d.what;
    }
}

// A host that knows how it clicks: its figure is the one taken whatever the
// pairs show, the floor in proportion to it (taken down to 1 px).
TEST(ClickNoise, TheHostsClickAccuracyIsTheOneTaken) {
    Rng rng(9500);
    const Installation inst = drawn_installation(rng, true, 1.0);
    Host host(inst);
    const Pairs pairs = ext_test::spread_pairs(inst, 12, laplace_clicks(5), rng);
    struct Row {
        double given, floor_deg;
    };
    for (const Row &row : {Row{5, 2.5}, Row{2, 1}, Row{0.5, 0.5}, Row{12, 6}}) {
        QZFPTZ_EXT_CALI_PARAM p = host.param(pairs);
        p.click_accuracy_px = row.given;
        ext_test::CalibrationRun run;
        run.status = QZFPTZ_EXT_Calibrate(host.memory(), &p, &run.block, &run.report);
        ASSERT_EQ(run.status, QZFPTZ_EXT_OK);
        EXPECT_EQ(run.report.noise_source, QZFPTZ_EXT_NOISE_HOST);
        EXPECT_EQ(run.report.noise_px, row.given);
        EXPECT_EQ(run.report.noise_pairs, 0);
        EXPECT_DOUBLE_EQ(run.report.flag_floor_deg, row.floor_deg);
    }
}

}  // namespace
