// The library measured by the simulator: perfect pairs point within the
// output steps, errors grow with click noise and dome offset, and seeded
// sweeps repeat exactly on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim_sweep.h"

namespace fptz_sim {
namespace {

Scenario scenario(MasterKind kind, double noise, double offset) {
    Scenario s;
    s.kind = kind;
    s.pairs = 12;
    s.click_noise_px = noise;
    s.dome_offset = offset;
    s.targets = 60;
    return s;
}

std::vector<double> errors_of(const Scenario &s, int installations) {
    std::vector<double> all;
    for (int i = 0; i < installations; ++i) {
        const Trial t = draw_trial(s, derive_seed(99, 0, static_cast<uint64_t>(i)));
        const Outcome o = evaluate_fit(t, core_method().fit(t.installation.setup, t.pairs));
        EXPECT_FALSE(o.refused);
        all.insert(all.end(), o.errors_deg.begin(), o.errors_deg.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

TEST(SimAccuracy, PerfectCoLocatedFisheyePointsWithinTheReadingSteps) {
    const std::vector<double> e = errors_of(scenario(MasterKind::fisheye, 0, 0), 6);
    // Readings and output both come in 0.1 degree steps; whole-pixel clicks
    // add about 0.05 degrees.
    EXPECT_LT(quantile_sorted(e, 0.5), 0.1);
    EXPECT_LT(quantile_sorted(e, 0.95), 0.25);
}

TEST(SimAccuracy, PerfectCoLocatedFixedPointsWithinItsIntegerBlock) {
    const std::vector<double> e = errors_of(scenario(MasterKind::fixed, 0, 0), 6);
    // The block truncates the two offsets to 0.1 degree and the centre to a
    // pixel (about 0.07 degrees at these focal lengths); the output
    // truncates to 0.1 degree on each axis: at most about 0.45 degrees.
    EXPECT_LT(quantile_sorted(e, 0.5), 0.15);
    EXPECT_LT(e.back(), 0.45);
}

TEST(SimAccuracy, ErrorsGrowWithNoiseAndWithOffset) {
    for (MasterKind kind : {MasterKind::fisheye, MasterKind::fixed}) {
        SCOPED_TRACE(kind == MasterKind::fisheye ? "fisheye" : "fixed");
        const double clean = quantile_sorted(errors_of(scenario(kind, 0, 0), 8), 0.5);
        const double noisy = quantile_sorted(errors_of(scenario(kind, 6, 0), 8), 0.5);
        EXPECT_GT(noisy, 1.2 * clean);
    }
    // The fixed fit refuses most offset domes, so the offset is judged on
    // the fisheye, whose fit always returns a block.
    const double here = quantile_sorted(errors_of(scenario(MasterKind::fisheye, 1, 0), 8), 0.5);
    const double away = quantile_sorted(errors_of(scenario(MasterKind::fisheye, 1, 1), 8), 0.5);
    EXPECT_GT(away, 3 * here);
}

TEST(SimAccuracy, FixedResidualTestRefusesOffsetDomes) {
    Scenario s = scenario(MasterKind::fixed, 2, 1);
    s.pairs = 20;
    int refused = 0;
    for (int i = 0; i < 10; ++i) {
        const Trial t = draw_trial(s, derive_seed(5, 1, static_cast<uint64_t>(i)));
        if (core_method().fit(t.installation.setup, t.pairs).refused) ++refused;
    }
    EXPECT_GE(refused, 5);
}

TEST(SimSweep, SameSeedSameNumbersOnAnyThreadCount) {
    std::vector<Scenario> list = {scenario(MasterKind::fisheye, 2, 0.3),
                                  scenario(MasterKind::fixed, 2, 0.3)};
    SweepOptions one;
    one.seed = 11;
    one.installations = 12;
    one.threads = 1;
    SweepOptions four = one;
    four.threads = 4;
    const auto a = run_sweep(list, {core_method()}, one);
    const auto b = run_sweep(list, {core_method()}, four);
    ASSERT_EQ(a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c) {
        for (size_t m = 0; m < a[c].methods.size(); ++m) {
            EXPECT_EQ(a[c].methods[m].median_deg, b[c].methods[m].median_deg);
            EXPECT_EQ(a[c].methods[m].p95_deg, b[c].methods[m].p95_deg);
            EXPECT_EQ(a[c].methods[m].refused, b[c].methods[m].refused);
            EXPECT_EQ(a[c].methods[m].in_view, b[c].methods[m].in_view);
        }
    }
    SweepOptions other = one;
    other.seed = 12;
    const auto c = run_sweep(list, {core_method()}, other);
    EXPECT_NE(a[0].methods[0].median_deg, c[0].methods[0].median_deg);
}

}  // namespace
}  // namespace fptz_sim
