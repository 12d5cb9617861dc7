// The converged fixed-camera fit: on pairs from a simulated camera whose
// focal length, tilt and principal point are known it finds them, and its
// block, read by QZFPTZ_Locate, points at the pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fit_fixed_converged.h"
#include "reference_frame.h"
#include "sim_trial.h"
#include "simulate_methods.h"

namespace fptz_tool {
namespace {

// Click noise is off here, so the pairs carry no click error and tight tolerances are fair. Fit
// and locate share one Installation, because a block has meaning only in the reference frame of
// the configuration it was fitted for.
TEST(FitFixedConverged, FindsTheSimulatedCamera) {
    struct Case {
        double heading, tilt, focal;
    };
    const Case cases[] = {{20, 25, 1100}, {200, 38, 1350}, {330, 30, 1000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        fptz_sim::FixedChoice choice;
        choice.heading_deg = c.heading;
        choice.tilt_deg = c.tilt;
        choice.focal_px = c.focal;
        const fptz_sim::Installation in = fptz_sim::fixed_installation(5, choice, {}, 77);
        fptz_sim::Scenario s;
        s.kind = fptz_sim::MasterKind::fixed;
        s.pairs = 12;
        s.click_noise_px = 0;
        fptz_sim::Rng rng(3);
        const fptz_sim::Trial t = fptz_sim::trial_for(in, s, rng);
        Installation inst(in.setup.image_width, in.setup.image_height, in.setup.zoom_table,
                          in.setup.config);
        const FixedModelInput input = fixed_model_input(
            fixed_frame(inst.effective(), inst.image_width(), inst.image_height()),
            as_raw(tool_pairs(t.pairs)));
        ConvergedFixed fit;
        // Must stop the case on failure, since every check below reads fit.
        ASSERT_TRUE(fit_fixed_converged(input, &fit));
        // 1920 master pixels are 1280 reference pixels.
        EXPECT_NEAR(fit.fx, c.focal * 2 / 3, 0.01 * c.focal);
        // For a focal length of 1100 the target is 733.3 and the tolerance 11 reference pixels.
        EXPECT_NEAR(fit.fy, c.focal * 2 / 3, 0.01 * c.focal);
        EXPECT_NEAR(fit.cx, 640, 3);
        EXPECT_NEAR(fit.cy, 360, 3);
        EXPECT_NEAR(fit.tilt, c.tilt, 0.2);
        const Block block = converged_block(fit);
        for (const Pair &p : tool_pairs(t.pairs)) {
            const LocateOutcome at = inst.locate_point(block, p.x, p.y);
            int32_t dp = std::abs(at.value.pan - p.pan);
            // Takes the shorter way round the circle: 3599 against 1 differ by 3598, which becomes
            // 2.
            dp = std::min(dp, 3600 - dp);
            EXPECT_LE(dp, 3);
            EXPECT_LE(std::abs(at.value.tilt - p.tilt), 3);
        }
    }
}

// The focal lengths and angles are stored in tenths, the centre in whole pixels. Truncation would
// fail here: -12.06 gives -120.6 and must become -121, not -120, and 640.5 must go up to 641.
TEST(FitFixedConverged, BlockRoundsEveryField) {
    ConvergedFixed f;
    f.fx = 812.36;  // 8123.6 tenths
    f.fy = 799.94;
    f.cx = 640.5;
    f.cy = 359.4;
    f.pan = -12.06;
    f.tilt = 27.96;
    const Block b = converged_block(f);
    int32_t v[6];
    // The copy below reads 24 bytes, so the size has to match first.
    ASSERT_EQ(b.size(), sizeof v);
    std::memcpy(v, b.data(), sizeof v);
    const int32_t want[6] = {8124, 7999, 641, 359, -121, 280};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], want[i]) << i;
}

}  // namespace
}  // namespace fptz_tool
