// Fisheye lens model and rotation into the dome's frame.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/fptz_fisheye.h"
#include "support/blocks.h"

using qzfptz_test::kFisheyeIdentity;

namespace {

// Both in tenths of a degree: a full turn of pan is 3600.
struct Mapped {
    double pan, tilt;
};

// Fixes the lens centre at (400, 400) and the radius at 400. The last three numbers weight the
// square, the first and the zeroth power of r = distance / radius, in hundredths of the returned
// unit: at r = 0.5, -4453 / 4 - 88750 / 2 + 90000 = 44511.75, the 445.1175 expected below.
Mapped map_point(int32_t x, int32_t y, const FPTZ_FISHEYE_CALIB &block = kFisheyeIdentity) {
    Mapped m{};
    fptz_fisheye_point_to_dome(x, y, 400, 400, 400, -4453, -88750, 90000, &block, &m.pan, &m.tilt);
    return m;
}

}  // namespace

TEST(FisheyeModel, LensCircleOfRadius400WithIdentityBlock) {
    struct Case {
        int32_t x, y;
        double pan, tilt;
        int32_t pan_int, tilt_int;
    } cases[] = {
        {400, 600, 1800.0, 445.1175, 1800, 445},  // half-way out, straight down
        {600, 400, 1800 + 900.456, 445.1175, 2700, 445},
        {400, 200, 0.913, 445.1175, 0, 445},  // azimuth 1800.913 wraps past 3600
        {200, 400, 899.544, 445.1175, 899, 445},
        {400, 800, 1800.0, 0.0, 1800, 0},  // rim: elevation -32 clamps to 0
    };
    for (const Case &c : cases) {
        const Mapped m = map_point(c.x, c.y);
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(m.pan, c.pan, 2e-3);
        EXPECT_NEAR(m.tilt, c.tilt, 1e-3);
        // Truncation makes this stricter than the tolerance above: a pan of 1799.999 would pass as
        // near 1800 but give 1799 here.
        EXPECT_EQ(static_cast<int32_t>(m.pan), c.pan_int);
        EXPECT_EQ(static_cast<int32_t>(m.tilt), c.tilt_int);
    }
    const Mapped centre = map_point(400, 400);
    EXPECT_NEAR(centre.tilt, 900.0, 1e-4);
    EXPECT_EQ(map_point(400, 800).tilt, 0.0);
}

TEST(FisheyeModel, LensAnglesUseThePiOf314) {
    double az = 0, el = 0;
    fptz_fisheye_lens_angles(600, 400, 400, 400, 400, -4453, -88750, 90000, &az, &el);
    EXPECT_DOUBLE_EQ(az, std::atan2(200.0, 0.0) * 10 * 180 / 3.14);
    EXPECT_NEAR(az, 900.456, 1e-3);
    EXPECT_NEAR(el, 445.1175, 1e-9);
    // The angles come back unclamped here: at r = 1 the sum is -4453 - 88750 + 90000 = -3203, or
    // -32.03. The clamp to 0 shows only in the result of map_point.
    fptz_fisheye_lens_angles(400, 800, 400, 400, 400, -4453, -88750, 90000, &az, &el);
    EXPECT_NEAR(el, -32.03, 1e-9);
}

TEST(FisheyeModel, AzimuthShiftAndElevationClamp) {
    double pan = 0, tilt = 0;
    // An elevation above 900 behaves as 900.
    fptz_fisheye_angles_to_dome(0, 1500, &kFisheyeIdentity, &pan, &tilt);
    double pan900 = 0, tilt900 = 0;
    fptz_fisheye_angles_to_dome(0, 900, &kFisheyeIdentity, &pan900, &tilt900);
    EXPECT_EQ(tilt, tilt900);
    // 100 below -1800 is lifted once to 3500 and not reduced again.
    fptz_fisheye_angles_to_dome(-1900, 0, &kFisheyeIdentity, &pan, &tilt);
    EXPECT_NEAR(pan, 3500.0, 1e-3);
}

TEST(FisheyeModel, PanStaysWithinOneTurnAndTiltWithinQuarterTurns) {
    // A matrix that is no rotation at all: |wz| exceeds 1 for many rays.
    const FPTZ_FISHEYE_CALIB stretched = {{3, -2, 1, 0.5, 4, -1, 2, 2, 5}};
    for (int32_t y = 0; y <= 800; y += 40) {
        for (int32_t x = 0; x <= 800; x += 40) {
            for (const FPTZ_FISHEYE_CALIB *b : {&kFisheyeIdentity, &stretched}) {
                const Mapped m = map_point(x, y, *b);
                // A NaN fails every one of these comparisons, so an arcsine taken of a value
                // outside -1 to 1 would show here too.
                ASSERT_GE(m.pan, 0.0);
                ASSERT_LT(m.pan, 3600.0);
                ASSERT_GE(m.tilt, -900.0001);
                ASSERT_LE(m.tilt, 900.0001);
            }
        }
    }
}

TEST(FisheyeModel, RotationAboutTheLensAxisTurnsThePan) {
    // A rotation by 90 degrees about the third axis adds a quarter turn of
    // pan and leaves the tilt alone.
    const FPTZ_FISHEYE_CALIB quarter = {{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    const Mapped plain = map_point(470, 520);
    const Mapped turned = map_point(470, 520, quarter);
    // fmod keeps the sign of its first argument, so 3600 goes on first: a turned pan that wrapped,
    // giving a difference of -2700, still yields 900.
    EXPECT_NEAR(std::fmod(turned.pan - plain.pan + 3600, 3600), 900.0, 1e-3);
    EXPECT_NEAR(turned.tilt, plain.tilt, 1e-9);
}

TEST(FisheyeModel, FarOffsetsDoNotOverflow) {
    double pan = 0, tilt = 0;
    // The offsets are 2^32 - 1 and its negative, too wide for 32 bits, and with radius 1 the
    // elevation falls far below 0, hence the exact clamped tilt.
    fptz_fisheye_point_to_dome(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 1, -4453, -88750, 90000,
                               &kFisheyeIdentity, &pan, &tilt);
    EXPECT_TRUE(std::isfinite(pan));
    EXPECT_EQ(tilt, 0.0);
}
