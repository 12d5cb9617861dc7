// Zoom from the table, from the tilt and from the target's extent.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/fptz_zoom.h"
#include "support/blocks.h"

using qzfptz_test::kFisheyeIdentity;
using qzfptz_test::kFixedTilted;

namespace {
const int32_t kTiltTable[] = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};
}  // namespace

TEST(ZoomNearest, SnapsToTheTableInTableOrder) {
    const int32_t t4[] = {10, 20, 50, 100};
    const int32_t small[] = {5, 8};
    const int32_t unordered[] = {50, 10, 20};
    const int32_t extremes[] = {INT32_MIN, INT32_MAX};
    struct Case {
        const int32_t *table;
        int32_t count, wanted, expected;
    } cases[] = {
        {t4, 4, 57, 50},
        {t4, 4, 5, 10},
        {t4, 4, 35, 20},    // tie: earlier entry
        {small, 2, 7, 10},  // 8 is nearer and raised to 10
        {unordered, 3, 15, 10},
        {extremes, 2, INT32_MAX, INT32_MAX},
        {extremes, 2, INT32_MIN, 10},
        {nullptr, 4, 50, -1},
        {t4, 0, 50, -1},
        {t4, -3, 50, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fptz_nearest_zoom(c.table, c.wanted, c.count), c.expected)
            << "wanted " << c.wanted << " count " << c.count;
    }
}

TEST(ZoomFromTilt, ReferenceZoomScaledByTheSineRatio) {
    struct Case {
        int32_t tilt, expected;
    } cases[] = {{10, 150}, {20, 60}, {45, 30}, {88, 20}, {90, 20}, {0, 200}, {-30, 200}};
    for (const Case &c : cases) {
        EXPECT_EQ(fptz_zoom_from_tilt(50, 28, c.tilt, kTiltTable, 10), c.expected) << c.tilt;
    }
    const int32_t far_away[] = {1280};
    EXPECT_EQ(fptz_zoom_from_tilt(50, 28, 20, far_away, 1), -1);
    EXPECT_EQ(fptz_zoom_from_tilt(50, 28, 20, kTiltTable, 0), -1);
    EXPECT_EQ(fptz_zoom_from_tilt(50, 28, 20, nullptr, 10), -1);
    EXPECT_EQ(fptz_zoom_from_tilt(INT32_MAX, 88, 1, kTiltTable, 10), 200);
    EXPECT_EQ(fptz_zoom_from_tilt(INT32_MIN, 28, 20, kTiltTable, 10), 10);
}

TEST(ZoomFromTilt, AngleHeldInSinglePrecisionCosineInDouble) {
    // At equal reference and target tilts the ratio of the two sines is 1
    // only to rounding; these tilts truncate differently when the angle is
    // kept in double (5, 46) or when the cosine is taken in float (48, 50).
    const int32_t table[] = {49, 50};
    struct Case {
        int32_t tilt, expected;
    } cases[] = {{5, 50}, {11, 50}, {40, 49}, {46, 50}, {48, 50}, {50, 50}, {54, 49}};
    for (const Case &c : cases) {
        EXPECT_EQ(fptz_zoom_from_tilt(50, c.tilt, c.tilt, table, 2), c.expected) << c.tilt;
    }
}

TEST(ZoomFromTilt, EveryWholeDegreeMatchesTheRunTimeAngle) {
    // The angles are worked out here at run time, independently of how
    // the library gets them; equal tilts show any difference of one unit
    // in the last place, as the ratio then lands on either side of 1.
    int32_t table[191];
    for (int32_t i = 0; i < 191; ++i) table[i] = 10 + i;
    auto sine = [](int32_t degrees) {
        const float angle = static_cast<float>((90 - degrees) * 3.1415926 / 180);
        return std::cos(static_cast<double>(angle));
    };
    for (int32_t reference = 1; reference <= 88; ++reference) {
        for (int32_t tilt = 1; tilt <= 88; ++tilt) {
            for (int32_t zoom : {10, 49, 50, 100, 200}) {
                double z = std::trunc((sine(reference) * zoom) / sine(tilt));
                z = z < 10 ? 10 : z > 200 ? 200 : z;
                ASSERT_EQ(fptz_zoom_from_tilt(zoom, reference, tilt, table, 191),
                          static_cast<int32_t>(z))
                    << reference << " " << tilt << " " << zoom;
            }
        }
    }
}

TEST(ZoomFromExtent, FisheyeTargets) {
    // Right of the centre: the left edge spans 280 of pan, the tilt 182.
    EXPECT_EQ(fptz_zoom_from_extent_fisheye(700, 450, 800, 550, 500, 500, 500, -4453, -88750, 90000,
                                            &kFisheyeIdentity, 600, 337),
              18);
    // Above the centre the top edge straddles pan 0 and folds to 37.
    EXPECT_EQ(fptz_zoom_from_extent_fisheye(490, 200, 510, 225, 500, 500, 500, -4453, -88750, 90000,
                                            &kFisheyeIdentity, 600, 337),
              73);
}

TEST(ZoomFromExtent, FixedTargetAcrossPanZero) {
    EXPECT_EQ(fptz_zoom_from_extent_fixed(540, 260, 740, 460, &kFixedTilted, 600, 337), 29);
}

TEST(ZoomFromExtent, ZeroSpanSetsNoLimitInItsDirection) {
    // A level camera sees a strip above the horizon: every corner clamps
    // to tilt -20, the tilt span is zero and the pan span decides.
    const FPTZ_FIXED_CALIB level = {10000, 10000, 640, 360, 0, 0};
    const int32_t z = fptz_zoom_from_extent_fixed(540, 0, 740, 10, &level, 600, 337);
    int32_t left[2], right[2];
    const int32_t tl[2] = {540, 0}, br[2] = {740, 10};
    fptz_fixed_point_to_dome(&level, tl, left);
    fptz_fixed_point_to_dome(&level, br, right);
    ASSERT_EQ(left[1], -20);
    ASSERT_EQ(right[1], -20);
    int32_t span = right[0] - left[0];
    if (span < 0) span = -span;
    if (span > 1800) span = 3600 - span;
    EXPECT_EQ(z, 600 * 100 / span / 10);
    // A single point has no extent at all.
    EXPECT_EQ(fptz_zoom_from_extent_fixed(640, 360, 640, 360, &level, 600, 337),
              FPTZ_ZOOM_UNMEASURED);
    EXPECT_EQ(fptz_zoom_from_extent_fisheye(300, 300, 300, 300, 500, 500, 500, -4453, -88750, 90000,
                                            &kFisheyeIdentity, 600, 337),
              FPTZ_ZOOM_UNMEASURED);
}
