// The six fixed-camera parameters fitted to point pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "calib/fptz_calib.h"
#include "support/blocks.h"

namespace {

struct Pairs {
    std::vector<int32_t> points, angles;
    int32_t count() const { return static_cast<int32_t>(points.size() / 2); }
};

// Pairs made by the forward model from a known block; angles are what the
// model reports, already truncated to decidegrees.
Pairs pairs_from(const FPTZ_FIXED_CALIB &b, int columns, int rows, int32_t height) {
    Pairs p;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int32_t pt[2] = {80 + i * 1120 / (columns - 1),
                                   60 + j * (height - 120) / (rows - 1)};
            int32_t out[2];
            fptz_fixed_point_to_dome(&b, pt, out);
            p.points.insert(p.points.end(), {pt[0], pt[1]});
            p.angles.insert(p.angles.end(), {out[0], out[1]});
        }
    }
    // Straddling the seam, the pans are handed over contiguous around 0, as
    // the calibration request does before it calls the fit.
    int32_t lo = 3600, hi = 0;
    for (size_t i = 0; i < p.angles.size(); i += 2) {
        lo = std::min(lo, p.angles[i]);
        hi = std::max(hi, p.angles[i]);
    }
    for (size_t i = 0; hi - lo > 1800 && i < p.angles.size(); i += 2) {
        if (p.angles[i] > 1800) p.angles[i] -= 3600;
    }
    return p;
}

// Distance between two pans, around the turn.
int32_t pan_gap(int32_t a, int32_t b) {
    const int32_t d = ((a - b) % 3600 + 3600) % 3600;
    return std::min(d, 3600 - d);
}

struct Fit {
    std::vector<unsigned char> arena = std::vector<unsigned char>(0x318000 + 16);
    FPTZ_FIXED_CALIB block{};
    int32_t run(const Pairs &p, int32_t height = 720) {
        return fptz_calibrate_fixed(p.points.data(), p.angles.data(), p.count(), 1280, height,
                                    &block, arena.data() + 5);
    }
};

}  // namespace

TEST(CalibFixed, RecoversKnownBlocks) {
    const FPTZ_FIXED_CALIB blocks[] = {
        qzfptz_test::kFixedTilted,
        {7926, 7768, 611, 335, 1478, 577},
        {14000, 13800, 660, 350, 200, 150},
        {9000, 9100, 630, 370, 3400, 450},
    };
    for (const FPTZ_FIXED_CALIB &known : blocks) {
        SCOPED_TRACE(testing::Message()
                     << "focal " << known.focal_x << " pan " << known.pan_offset);
        const Pairs p = pairs_from(known, 4, 3, 720);
        Fit fit;
        ASSERT_EQ(fit.run(p), 1);
        EXPECT_NEAR(fit.block.focal_x, known.focal_x, known.focal_x / 100);
        EXPECT_NEAR(fit.block.focal_y, known.focal_y, known.focal_y / 100);
        EXPECT_NEAR(fit.block.center_x, known.center_x, 8);
        EXPECT_NEAR(fit.block.center_y, known.center_y, 8);
        EXPECT_LE(pan_gap(fit.block.pan_offset, known.pan_offset), 4);
        EXPECT_NEAR(fit.block.tilt_offset, known.tilt_offset, 4);
        // Each pair maps back within a few decidegrees: the truncations stack.
        for (int32_t i = 0; i < p.count(); ++i) {
            int32_t out[2];
            fptz_fixed_point_to_dome(&fit.block, &p.points[2 * i], out);
            EXPECT_LE(pan_gap(out[0], p.angles[2 * i]), 6) << "pair " << i;
            EXPECT_NEAR(out[1], p.angles[2 * i + 1], 6) << "pair " << i;
        }
    }
}

TEST(CalibFixed, RejectsNonsensePairsButStillWritesTheBlock) {
    std::mt19937 rng(11);
    Pairs p;
    for (int i = 0; i < 12; ++i) {
        p.points.insert(p.points.end(),
                        {static_cast<int32_t>(rng() % 1280), static_cast<int32_t>(rng() % 720)});
        p.angles.insert(p.angles.end(),
                        {static_cast<int32_t>(rng() % 3600), static_cast<int32_t>(rng() % 900)});
    }
    Fit fit;
    fit.block = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(fit.run(p), -1);
    EXPECT_GE(fit.block.focal_x, 2000);  // never below 200 pixels
    EXPECT_GE(fit.block.focal_y, 2000);
}

TEST(CalibFixed, FocalLengthsTravelSevenPixelsAnIteration) {
    // The fit starts at 800 pixels and moves each value by at most 7 an
    // iteration, 1000 times: a camera of 10000 pixels is out of reach, and
    // the fit ends exactly at 800 + 7 * 1000 = 7800 pixels on both axes,
    // refused.
    const FPTZ_FIXED_CALIB far = {100000, 100000, 640, 360, 1500, 300};
    Fit fit;
    EXPECT_EQ(fit.run(pairs_from(far, 4, 3, 720)), -1);
    EXPECT_EQ(fit.block.focal_x, 78000);
    EXPECT_EQ(fit.block.focal_y, 78000);
}

TEST(CalibFixed, RefusesCountsOutsideTheTables) {
    const std::vector<int32_t> values(202, 100);
    Fit fit;
    fit.block = {7, 7, 7, 7, 7, 7};
    for (int32_t count : {0, -1, 101}) {
        EXPECT_EQ(fptz_calibrate_fixed(values.data(), values.data(), count, 1280, 720, &fit.block,
                                       fit.arena.data()),
                  -1);
    }
    EXPECT_EQ(fit.block.focal_x, 7);
}
