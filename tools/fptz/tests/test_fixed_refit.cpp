// The tool's recomputed fixed-camera fit against the library itself: the
// same verdict on every pair set and, for accepted fits, the same block. The pairs come from the
// library's own locates of known blocks plus click errors, with and without the lens correction.
#include <gtest/gtest.h>

#include <cstring>

#include "block_file.h"
#include "config_json.h"
#include "fixed_refit.h"
#include "installation.h"
#include "reference_frame.h"

using namespace fptz_tool;

namespace {

QZFPTZ_CONFIG fixed_config(int32_t camera_kind, int32_t lens_kind) {
    QZFPTZ_CONFIG c = library_defaults(1920, 1080, default_zoom_table());
    c.camera_kind = camera_kind;
    c.custom_optics = 0;
    c.lens_kind = lens_kind;
    return c;
}

// A small deterministic generator for points and click errors.
struct Lcg {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi) {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

std::vector<Pair> pairs_from_block(Installation &inst, const qzfptz::FixedModel &truth, int n,
                                   int noise, uint32_t seed) {
    const Block block = Block::from_fixed(truth);
    Lcg rng{seed};
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
        Pair p;
        p.x = rng.next(300, 7900);
        p.y = rng.next(300, 7900);
        const LocateOutcome at = inst.locate_point(block, p.x, p.y);
        p.pan = (at.value.pan + rng.next(-noise, noise) + 3600) % 3600;
        p.tilt = at.value.tilt + rng.next(-noise, noise);
        pairs.push_back(p);
    }
    return pairs;
}

}  // namespace

TEST(FixedRefit, AgreesWithTheLibrary) {
    const qzfptz::FixedModel truths[] = {{9000, 9000, 640, 360, 30, 250},
                                         {7600, 7600, 646, 352, 3450, 260},
                                         {12000, 11800, 650, 350, 1500, 400}};
    int accepted = 0, rejected = 0;
    for (int32_t camera_kind : {0, 1}) {
        for (int32_t lens_kind : {0, 2}) {
            Installation inst(1920, 1080, default_zoom_table(),
                              fixed_config(camera_kind, lens_kind));
            const FixedFrame frame = fixed_frame(inst.effective(), 1920, 1080);
            for (const qzfptz::FixedModel &truth : truths) {
                for (int n : {4, 9, 16, 40}) {
                    for (int noise : {0, 2, 4}) {
                        SCOPED_TRACE(testing::Message()
                                     << "camera " << camera_kind << " lens " << lens_kind << " pan "
                                     << truth.pan_offset << " n " << n << " noise " << noise);
                        const std::vector<Pair> pairs = pairs_from_block(
                            inst, truth, n, noise, static_cast<uint32_t>(n * 31 + noise));
                        const auto made = inst.calibrate(pairs);
                        const Refit fit = refit_fixed(fixed_model_input(frame, as_raw(pairs)));
                        EXPECT_EQ(fit.passes(), made.ok()) << "sum " << fit.sum;
                        if (!made.ok()) {
                            ++rejected;
                            continue;
                        }
                        ++accepted;
                        // The same arithmetic as the library: the same block, bit for bit.
                        EXPECT_EQ(made.value, Block::from_fixed(fit.model));
                    }
                }
            }
        }
    }
    // Both verdicts occur, or the comparison proves little.
    EXPECT_GT(accepted, 20);
    EXPECT_GT(rejected, 5);
}

TEST(FixedRefit, ModelInputsMirrorAndUnwrapPans) {
    Installation inst(1920, 1080, default_zoom_table(), fixed_config(0, 0));
    const FixedFrame frame = fixed_frame(inst.effective(), 1920, 1080);
    EXPECT_EQ(frame.ref_height, 720);
    EXPECT_FALSE(frame.corrected);
    std::vector<Pair> pairs(2);
    pairs[0] = Pair{8192, 4096, 100, 50, 0};
    pairs[1] = Pair{0, 0, 3500, 60, 0};
    const FixedModelInput in = fixed_model_input(frame, as_raw(pairs));
    EXPECT_EQ(in.x, (std::vector<int32_t>{1280, 0}));
    EXPECT_EQ(in.y, (std::vector<int32_t>{360, 0}));
    // Mirrored to 3500 and 100, a spread above half a turn: 3500 moves down.
    EXPECT_EQ(in.pan, (std::vector<int32_t>{-100, 100}));
}

TEST(FixedRefit, LensCorrectedReferenceFrame) {
    // Documented values for a 1920 x 1080 master, reference 1280 x 720,
    // radius 720 and scale 1331.
    FixedFrame f;
    f.call_width = 1920;
    f.call_height = 1080;
    f.image_width = 1920;
    f.image_height = 1080;
    f.ref_height = 720;
    f.corrected = true;
    f.lens_scale = 1331;
    f.lens_radius = 720;
    struct Case {
        int32_t x, y, rx, ry;
    } cases[] = {{960, 540, 640, 360}, {0, 0, -152, -85}, {480, 270, 372, 210}};
    for (const Case &k : cases) {
        int32_t rx = 0, ry = 0;
        to_reference(f, k.x, k.y, &rx, &ry);
        EXPECT_EQ(rx, k.rx) << k.x << "," << k.y;
        EXPECT_EQ(ry, k.ry) << k.x << "," << k.y;
    }
    f.lens_scale = 2600;
    f.lens_radius = 250;
    int32_t rx = 0, ry = 0;
    to_reference(f, 1920, 1080, &rx, &ry);  // beyond the correction sphere: unchanged
    EXPECT_EQ(rx, 1920);
    EXPECT_EQ(ry, 1080);
    to_reference(f, 480, 270, &rx, &ry);
    EXPECT_EQ(rx, 486);
    EXPECT_EQ(ry, 274);
}
