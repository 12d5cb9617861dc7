// Reference-frame conversions and the fixed-camera pinhole model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "geometry/fptz_fixed.h"
#include "support/blocks.h"

using qzfptz_test::kFixedTilted;

namespace {

struct Point {
    int32_t x, y;
};

Point plain(int32_t x, int32_t y) {
    Point p{};
    fptz_to_reference_frame(x, y, 1080, 1920, &p.x, &p.y, 720, 1280);
    return p;
}

Point corrected(int32_t x, int32_t y, int32_t scale, int32_t radius) {
    Point p{};
    fptz_to_reference_frame_corrected(x, y, 1080, 1920, &p.x, &p.y, 720, 1280, scale, radius);
    return p;
}

Point to_dome(const FPTZ_FIXED_CALIB &b, int32_t x, int32_t y) {
    const int32_t point[2] = {x, y};
    int32_t out[2] = {-99999, -99999};
    EXPECT_EQ(fptz_fixed_point_to_dome(&b, point, out), 1);
    return {out[0], out[1]};
}

}  // namespace

TEST(ReferenceFrame, PlainScalingTruncates) {
    struct Case {
        int32_t x, y, ex, ey;
    } cases[] = {{0, 0, 0, 0}, {1920, 1080, 1280, 720}, {1919, 1079, 1279, 719}, {-3, -3, -2, -2}};
    for (const Case &c : cases) {
        const Point p = plain(c.x, c.y);
        EXPECT_EQ(p.x, c.ex) << c.x;
        EXPECT_EQ(p.y, c.ey) << c.y;
    }
}

TEST(ReferenceFrame, LensCorrection) {
    struct Case {
        int32_t x, y, scale, radius, ex, ey;
    } cases[] = {
        {960, 540, 1331, 720, 640, 360},  // the centre stays
        {0, 0, 1331, 720, -152, -85},     // negative fixed point rounds down
        {480, 270, 1331, 720, 372, 210},
        {0, 0, 2600, 250, 0, 0},  // beyond the sphere: unchanged
        {1920, 1080, 2600, 250, 1920, 1080},
        {480, 270, 2600, 250, 486, 274},
    };
    for (const Case &c : cases) {
        const Point p = corrected(c.x, c.y, c.scale, c.radius);
        EXPECT_EQ(p.x, c.ex) << c.x << "," << c.y << " S " << c.scale;
        EXPECT_EQ(p.y, c.ey) << c.x << "," << c.y << " S " << c.scale;
    }
}

TEST(ReferenceFrame, LensCorrectionIsTheTangentOfTheSphereAngle) {
    // Out-of-sample check against the closed form R * tan(asin(d / R)),
    // with S = 1024 (no pre-scaling) and the master already 1280 wide.
    const int32_t radius = 900;
    for (int32_t x = 0; x <= 1280; x += 37) {
        int32_t ox = 0, oy = 0;
        fptz_to_reference_frame_corrected(x, 480, 960, 1280, &ox, &oy, 960, 1280, 1024, radius);
        const double d = x - 640;
        const double expected = 640 + radius * std::tan(std::asin(d / radius));
        EXPECT_NEAR(ox, expected, 1.5) << x;
        EXPECT_EQ(oy, 480);
    }
}

TEST(ReferenceFrame, WideProductsKeepTheirValue) {
    // R = 3300 with S = 1024: mx * R * 1024 passes 2^31 near the edges.
    // The exact value: mx = -640, q = 3300^2 - 640^2, w = 3237.
    int32_t ox = 0, oy = 0;
    fptz_to_reference_frame_corrected(0, 480, 960, 1280, &ox, &oy, 960, 1280, 1024, 3300);
    const int64_t w = static_cast<int64_t>(std::sqrt(3300.0 * 3300 - 640.0 * 640));
    const int64_t fixed = (-640LL * 3300 * 1024) / w + 640 * 1024 + 512;
    EXPECT_EQ(ox, static_cast<int32_t>(fixed >= 0 ? fixed / 1024 : -((-fixed + 1023) / 1024)));
}

TEST(ReferenceFrame, ExtremeInputsNeitherOverflowNorWrap) {
    // Scaled by 1280 and 2^31 - 1, the plain conversion saturates.
    int32_t ox = 0, oy = 0;
    fptz_to_reference_frame(INT32_MAX, INT32_MIN, 1, 1, &ox, &oy, INT32_MAX, 1280);
    EXPECT_EQ(ox, INT32_MAX);
    EXPECT_EQ(oy, INT32_MIN);
    // Scaled by 1024 * 1280 the offsets lie some 2^41 pixels out, far beyond
    // the largest correction sphere: the points come back as they went in
    // (one unit inside the limits, so that saturation would show).
    const int32_t points[][2] = {{INT32_MAX, INT32_MIN}, {INT32_MAX - 1, INT32_MIN + 1}};
    for (const auto &p : points) {
        ox = oy = 0;
        fptz_to_reference_frame_corrected(p[0], p[1], 1, 1, &ox, &oy, INT32_MAX, 1280, 1,
                                          INT32_MAX);
        EXPECT_EQ(ox, p[0]);
        EXPECT_EQ(oy, p[1]);
    }
}

#if defined(__SIZEOF_INT128__)
// The lens correction on random inputs from small to huge, against the
// same formula in 128-bit integers, where nothing can overflow: offsets
// scaled to the reference frame (clamped at 2^62), then
// ((m * R * 1024) / w + half * 1024 + 512) >> 10 with w the root of the
// distance below the sphere. Small inputs take one-division shortcuts,
// large ones the split arithmetic; both must agree with this.
TEST(ReferenceFrame, CorrectionMatchesWideArithmetic) {
    __extension__ typedef __int128 Wide;
    auto shift10 = [](Wide v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); };
    auto saturate = [](Wide v) {
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    auto scaled = [](int64_t v, int32_t num, int32_t den) {
        const Wide q = static_cast<Wide>(v) * num / den;
        const Wide bound = Wide{1} << 62;
        return static_cast<int64_t>(q > bound ? bound : q < -bound ? -bound : q);
    };
    std::mt19937_64 gen(41);
    int32_t corrected_points = 0;
    for (int n = 0; n < 20000; ++n) {
        // Magnitudes spread over every bit length.
        auto any = [&](int bits) {
            const int b = static_cast<int>(gen() % bits) + 1;
            const int64_t v = static_cast<int64_t>(gen() >> (64 - b));
            return static_cast<int32_t>(gen() & 1 ? v : -v);
        };
        auto positive = [&](int bits) {
            const int32_t v = any(bits);
            return v > 0 ? v : (v < 0 ? -(v + 1) + 1 : 1);
        };
        const int32_t x = any(31), y = any(31);
        const int32_t mw = positive(31), mh = positive(31), rw = positive(31), rh = positive(31);
        int32_t scale = any(31);
        if (scale == 0) scale = 1;
        const int32_t radius = any(31);
        int32_t ox = 0, oy = 0;
        fptz_to_reference_frame_corrected(x, y, mh, mw, &ox, &oy, rh, rw, scale, radius);

        const int64_t mx = scaled((static_cast<int64_t>(x) - mw / 2) * 1024 / scale, rw, mw);
        const int64_t my = scaled((static_cast<int64_t>(y) - mh / 2) * 1024 / scale, rh, mh);
        const Wide r = radius;
        const Wide ra = r < 0 ? -r : r;
        const bool inside =
            (mx < 0 ? -Wide{mx} : Wide{mx}) <= ra && (my < 0 ? -Wide{my} : Wide{my}) <= ra;
        const Wide q = inside ? r * r - Wide{my} * my - Wide{mx} * mx : 0;
        int32_t ex = x, ey = y;
        if (q > 0) {
            const Wide w = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
            ex = saturate(shift10(Wide{mx} * r * 1024 / w + Wide{rw / 2} * 1024 + 512));
            ey = saturate(shift10(Wide{my} * r * 1024 / w + Wide{rh / 2} * 1024 + 512));
            ++corrected_points;
        }
        ASSERT_EQ(ox, ex) << x << "," << y << " " << mw << "x" << mh << " -> " << rw << "x" << rh
                          << " scale " << scale << " radius " << radius;
        ASSERT_EQ(oy, ey) << x << "," << y << " " << mw << "x" << mh << " -> " << rw << "x" << rh
                          << " scale " << scale << " radius " << radius;
    }
    // Enough of the points fall inside the sphere to reach the correction.
    EXPECT_GT(corrected_points, 1000);
}
#endif

TEST(PinholeModel, WorkedBlocks) {
    const FPTZ_FIXED_CALIB level = {10000, 10000, 640, 360, 3600 - 10, 0};
    const FPTZ_FIXED_CALIB steep = {10000, 10000, 640, 360, 0, 850};
    struct Case {
        const FPTZ_FIXED_CALIB *block;
        int32_t x, y, pan, tilt;
    } cases[] = {
        {&kFixedTilted, 1280, 360, 364, 249},
        {&kFixedTilted, 0, 360, 3600 - 364, 249},
        {&kFixedTilted, 1000, 500, 243, 354},
        {&level, 640, 360, 3600 - 10, 0},
        {&level, 700, 360, 24, 0},         // 3624 before the wrap
        {&level, 640, 0, 3600 - 10, -20},  // -197 clamps to 2 degrees up
        {&steep, 640, 720, 1800, 752},     // past the nadir the pan flips
    };
    for (const Case &c : cases) {
        const Point p = to_dome(*c.block, c.x, c.y);
        EXPECT_EQ(p.x, c.pan) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.tilt) << c.x << "," << c.y;
    }
}

TEST(PinholeModel, PanWrapsIntoOneTurnKeeping3600) {
    struct Case {
        int32_t pan_offset, expected;
    } cases[] = {{36000, 3600}, {36010, 10}, {-3600, 0}, {-36010, 3590}, {7200, 3600}};
    for (const Case &c : cases) {
        const FPTZ_FIXED_CALIB b = {10000, 10000, 640, 360, c.pan_offset, 0};
        EXPECT_EQ(to_dome(b, 640, 360).x, c.expected) << c.pan_offset;
    }
}

TEST(PinholeModel, CorruptBlocksGiveBoundedAngles) {
    const FPTZ_FIXED_CALIB blocks[] = {
        {0, 0, 640, 360, 0, 300},  // 0/0 is NaN
        {1, 1, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
        {INT32_MIN, -5, 0, 0, INT32_MIN, INT32_MAX},
    };
    for (const FPTZ_FIXED_CALIB &b : blocks) {
        for (const Point q : {Point{640, 360}, Point{0, 0}, Point{INT32_MAX, INT32_MIN}}) {
            const Point p = to_dome(b, q.x, q.y);
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 3600);
            EXPECT_GE(p.y, -20);
            EXPECT_LE(p.y, 900);
        }
    }
}
