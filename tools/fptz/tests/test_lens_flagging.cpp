// fptz calibrate's flags on fits that learnt the master's lens: a pair the
// fit left out is flagged alone, the other pairs judged by the fit that
// kept the learnt lens, not by a refit on the configured one alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis.h"
#include "calibrate_method.h"
#include "installation.h"
#include "sim_trial.h"
#include "simulate_methods.h"

namespace fptz_tool {
namespace {

struct Planted {
    fptz_sim::LensFamily lens;
    int pairs;
    double offset_m;
    uint64_t seed;
};

// Real fisheyes (shapes the library does not model), the dome beside the
// master and 1 m away; in each, one pair's pan turned 10 degrees. Each
// installation has a pair that a refit without the learnt lens misses by
// more than the flagging rule allows.
TEST(LensFlagging, APairTheLensFitLeftOutIsFlaggedAlone) {
    const Planted cases[] = {
        {fptz_sim::LensFamily::equisolid, 12, 0, 9},
        {fptz_sim::LensFamily::equisolid, 8, 1, 9},
        {fptz_sim::LensFamily::stereographic, 8, 1, 3},
        {fptz_sim::LensFamily::stereographic, 20, 1, 23},
        {fptz_sim::LensFamily::equidistant, 12, 0, 3},
        {fptz_sim::LensFamily::equidistant, 12, 1, 3},
    };
    for (const Planted &c : cases) {
        fptz_sim::Scenario s;
        s.kind = fptz_sim::MasterKind::fisheye;
        s.pairs = c.pairs;
        s.dome_offset = c.offset_m;
        s.lens = c.lens;
        s.targets = 1;
        const fptz_sim::Trial trial = fptz_sim::draw_trial(s, c.seed);
        std::vector<Pair> pairs = tool_pairs(trial.pairs);
        const size_t planted = c.seed % pairs.size();
        pairs[planted].pan = (pairs[planted].pan + 100) % 3600;
        const fptz_sim::LinkSetup &setup = trial.installation.setup;
        Installation inst(setup.image_width, setup.image_height, setup.zoom_table, setup.config);
        Analysis a = analyse(inst, pairs);
        const MethodOutcome m = auto_method(inst, pairs);
        use_method_block(m, inst, pairs, &a);
        const std::string at = "seed " + std::to_string(c.seed) + ", " + std::to_string(c.pairs) +
                               " pairs, " + std::to_string(c.offset_m) + " m";
        ASSERT_TRUE(m.planar.ok()) << at;
        ASSERT_NE(m.planar.report.lens_kind, QZFPTZ_EXT_LENS_NONE) << at;
        ASSERT_EQ(m.planar.report.left_out, static_cast<int32_t>(planted)) << at;
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(a.rows[i].flagged, i == planted) << at << ", pair " << i;
        }
    }
}

// Fixed masters with radial distortion the library does not model (barrel,
// moustache and division lenses), one click moved 300 units sideways: the
// fit learns the lens and leaves that pair out. Without it the other pairs
// are too few for the lens terms in some refits, which then miss a clean
// pair by the whole distortion; each installation has such a pair.
TEST(LensFlagging, AFixedMastersMisClickIsFlaggedAloneThroughARealLens) {
    const Planted cases[] = {
        {fptz_sim::LensFamily::barrel, 8, 0, 6},     {fptz_sim::LensFamily::barrel, 8, 1, 35},
        {fptz_sim::LensFamily::barrel, 12, 0, 11},   {fptz_sim::LensFamily::barrel, 12, 1, 1},
        {fptz_sim::LensFamily::wave, 8, 1, 7},       {fptz_sim::LensFamily::wave, 12, 1, 28},
        {fptz_sim::LensFamily::division, 8, 0, 22},  {fptz_sim::LensFamily::division, 12, 0, 23},
        {fptz_sim::LensFamily::division, 12, 1, 37},
    };
    for (const Planted &c : cases) {
        fptz_sim::Scenario s;
        s.kind = fptz_sim::MasterKind::fixed;
        s.pairs = c.pairs;
        s.dome_offset = c.offset_m;
        s.lens = c.lens;
        s.targets = 1;
        const fptz_sim::Trial trial = fptz_sim::draw_trial(s, c.seed);
        std::vector<Pair> pairs = tool_pairs(trial.pairs);
        const size_t planted = c.seed % pairs.size();
        pairs[planted].x = std::clamp(pairs[planted].x + 300, 0, 8192);
        const fptz_sim::LinkSetup &setup = trial.installation.setup;
        Installation inst(setup.image_width, setup.image_height, setup.zoom_table, setup.config);
        Analysis a = analyse(inst, pairs);
        const MethodOutcome m = auto_method(inst, pairs);
        use_method_block(m, inst, pairs, &a);
        const std::string at = "seed " + std::to_string(c.seed) + ", " + std::to_string(c.pairs) +
                               " pairs, " + std::to_string(c.offset_m) + " m";
        ASSERT_TRUE(m.planar.ok()) << at;
        ASSERT_EQ(m.planar.report.lens_kind, QZFPTZ_EXT_LENS_RADIAL) << at;
        ASSERT_EQ(m.planar.report.left_out, static_cast<int32_t>(planted)) << at;
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(a.rows[i].flagged, i == planted) << at << ", pair " << i;
        }
    }
}

}  // namespace
}  // namespace fptz_tool
