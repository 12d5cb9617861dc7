// Inputs at the far ends of the int32 and int16 ranges that the fuzz
// targets found mishandled (signed overflow in int64 products). The locate
// and frame-conversion cases give wrong answers without their fixes even in
// a build without sanitizers; the helpers behind the fixes are checked at
// their limits.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/fptz_numeric.h"
#include "geometry/fptz_fixed.h"
#include "support/blocks.h"
#include "support/instance.h"

using qzfptz_test::Instance;

TEST(ExtremeInputs, SaturatingProduct) {
    struct Case {
        int64_t a, b, product;
    } cases[] = {
        {0, INT64_MIN, 0},
        {-3, 7, -21},
        {(int64_t{1} << 32) - 1, (int64_t{1} << 32) - 1, INT64_MAX},
        {(int64_t{1} << 32) - 1, -((int64_t{1} << 32) - 1), INT64_MIN},
        {INT64_MIN, 1, INT64_MIN},
        {INT64_MIN, -1, INT64_MAX},
        {int64_t{1} << 62, -2, INT64_MIN},
        {int64_t{1} << 62, 2, INT64_MAX},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fptz::saturating_mul(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(fptz::saturating_mul(c.b, c.a), c.product) << c.b << " * " << c.a;
    }
}

TEST(ExtremeInputs, ScaledAndSaturated) {
    struct Case {
        int64_t v;
        int32_t num, den, result;
    } cases[] = {
        // Where v * num fits, the plain truncating formula.
        {-7, 3, 2, -10},
        {7, -3, 2, -10},
        {-7, -3, -2, -10},
        {1000000007, 1280, 1920, 666666671},
        {-(int64_t{1} << 41), 1280, 704, INT32_MIN},  // -4.0e12 saturates
        // Where it does not: 2^41 * (2^31 - 1) overflows int64.
        {int64_t{1} << 41, INT32_MAX, 1, INT32_MAX},
        {-(int64_t{1} << 41), INT32_MAX, 1, INT32_MIN},
        {int64_t{1} << 41, INT32_MIN, INT32_MAX, INT32_MIN},
        {(int64_t{1} << 41) + 5, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fptz::mul_div_saturated(c.v, c.num, c.den), c.result)
            << c.v << " * " << c.num << " / " << c.den;
    }
}

// A master picture and a reference frame of INT32_MAX rows (video
// 1 x INT32_MAX) under the lens correction with scale 1: the offset of a
// far point, 2^41 after scaling, times the reference height overflowed and
// wrapped to a small offset inside the lens radius. Saturated, it lies
// outside, and the point passes unchanged.
TEST(ExtremeInputs, LensCorrectionOfAHugeReferenceFrame) {
    constexpr int32_t kCentre = INT32_MAX / 2;
    struct Case {
        int32_t x, y;
    } cases[] = {{kCentre, INT32_MAX}, {kCentre, INT32_MIN}, {kCentre, 0}, {INT32_MAX, kCentre}};
    for (const Case &c : cases) {
        int32_t out_x = 1, out_y = 1;
        fptz_to_reference_frame_corrected(c.x, c.y, INT32_MAX, INT32_MAX, &out_x, &out_y, INT32_MAX,
                                          1280, 1, 1000);
        EXPECT_EQ(out_x, c.x) << c.x << "," << c.y;
        EXPECT_EQ(out_y, c.y) << c.x << "," << c.y;
    }
}

// The widest lens radius, -2^31: R^2 is 2^62, and an offset saturated to
// INT32_MAX before squaring left R^2 - mx^2 = 2^32 - 1 > 0, "inside" the
// correction sphere. The exact offsets lie far outside it, on either axis,
// so the points pass unchanged.
TEST(ExtremeInputs, LensCorrectionWithTheWidestRadius) {
    struct Case {
        int32_t x, y;
    } cases[] = {{10000000, 1}, {-10000000, 1}, {1, 10000000}, {1, -10000000}};
    for (const Case &c : cases) {
        int32_t out_x = 0, out_y = 0;
        fptz_to_reference_frame_corrected(c.x, c.y, 2, 2, &out_x, &out_y, 1280, 1280, 1, INT32_MIN);
        EXPECT_EQ(out_x, c.x) << c.x << "," << c.y;
        EXPECT_EQ(out_y, c.y) << c.x << "," << c.y;
    }
}

// A rectangle over the whole int16 range of a picture declared INT32_MAX
// pixels wide and high: its corners saturate at the int32 limits, so its
// sides are 2^32 - 1 pixels and their product overflows int64. The area's
// sign picks the zoom rule: a positive area follows zoom mode 2 (no zoom),
// a negative one takes the zoom from the tilt.
TEST(ExtremeInputs, AreaOfASaturatedRectangle) {
    struct Case {
        bool fisheye;
        bool flipped;  // top and bottom swapped: negative area
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "fisheye " << k.fisheye << " flipped " << k.flipped);
        Instance inst;
        QZFPTZ_CONFIG c = inst.config();
        c.camera_kind = k.fisheye ? 4 : 3;
        c.custom_optics = 1;
        c.lens_kind = 0;
        c.zoom_mode = 2;
        c.image_width = k.fisheye ? INT32_MAX : 1;
        c.image_height = k.fisheye ? INT32_MAX : 1;
        c.fisheye_cx = c.fisheye_cy = c.fisheye_radius = 4096;
        ASSERT_EQ(QZFPTZ_set_config(inst.memory(), &c), 1);

        QZFPTZ_LOCATE_PARAM p{};
        p.block = k.fisheye ? static_cast<const void *>(&qzfptz_test::kFisheyeIdentity)
                            : &qzfptz_test::kFixedTilted;
        p.block_size = k.fisheye ? 72 : 24;
        p.left = INT16_MIN;
        p.right = INT16_MAX;
        p.top = k.flipped ? INT16_MAX : INT16_MIN;
        p.bottom = k.flipped ? INT16_MIN : INT16_MAX;
        p.image_width = INT32_MAX;
        p.image_height = INT32_MAX;
        QZFPTZ_LOCATE_RESULT r{};
        ASSERT_EQ(QZFPTZ_Locate(inst.memory(), &p, &r), 1);
        if (k.flipped) {
            EXPECT_NE(r.zoom, -1);
        } else {
            EXPECT_EQ(r.zoom, -1);
        }
        EXPECT_TRUE(inst.guards_intact());
    }
}
