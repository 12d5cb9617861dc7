// Small helpers of the diagnostics: angles, hull area, rotation check,
// block hex, scale rounding, name suggestions.
#include <gtest/gtest.h>

#include <cmath>

#include "angles.h"
#include "block_file.h"
#include "errors.h"
#include "name_suggest.h"
#include "report_svg.h"
#include "weak_spots.h"

using namespace fptz_tool;

// The result is a - b brought to within half a turn: 100 - 3500 = -3400, plus 3600 gives 200. An
// exact half turn keeps the sign of a - b, hence both 1800 and -1800.
TEST(Helpers, PanDifferenceAcrossTheSeam) {
    struct Case {
        int32_t a, b, d;
    } cases[] = {{100, 3500, 200}, {3500, 100, -200}, {1800, 0, 1800},   {0, 1800, -1800},
                 {3600, 0, 0},     {10, 5, 5},        {2000, 100, -1700}};
    for (const Case &k : cases) EXPECT_EQ(pan_difference(k.a, k.b), k.d) << k.a << " " << k.b;
}

TEST(Helpers, AngleBetweenDirections) {
    EXPECT_NEAR(angle_between_deg(0, 0, 900, 0), 90, 1e-9);
    // Pans on either side of the seam: 10 and 350 degrees are 20 apart, not 340.
    EXPECT_NEAR(angle_between_deg(100, 0, 3500, 0), 20, 1e-9);
    // At a tilt of 60 degrees a pan step counts half.
    EXPECT_NEAR(angle_between_deg(0, 600, 10, 600), 0.5, 1e-3);
    // At the pole the pan no longer changes the direction, so half a turn of pan is no angle at
    // all.
    EXPECT_NEAR(angle_between_deg(0, 900, 1800, 900), 0, 1e-6);  // both straight down
    EXPECT_NEAR(angle_between_deg(0, 300, 0, 303), 0.3, 1e-9);
}

// Interior points add nothing: the first set is the 4 by 3 rectangle. Points on one line and
// repeated points must give 0, not fail.
TEST(Helpers, HullArea) {
    EXPECT_DOUBLE_EQ(hull_area({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {1, 1}, {2, 2}}), 12);
    EXPECT_DOUBLE_EQ(hull_area({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), 0);  // on one line
    EXPECT_DOUBLE_EQ(hull_area({{0, 0}, {0, 0}, {5, 5}}), 0);
    EXPECT_DOUBLE_EQ(hull_area({{0, 0}, {10, 0}, {0, 10}}), 50);
}

// A mirror is perfectly orthonormal and only its determinant of -1 gives it away, so both figures
// are needed.
TEST(Helpers, RotationCheck) {
    const qzfptz::FisheyeMatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    RotationCheck c = check_rotation(identity);
    EXPECT_DOUBLE_EQ(c.orthonormality, 0);
    EXPECT_DOUBLE_EQ(c.determinant, 1);
    const qzfptz::FisheyeMatrix mirror{{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    c = check_rotation(mirror);
    EXPECT_DOUBLE_EQ(c.orthonormality, 0);
    EXPECT_DOUBLE_EQ(c.determinant, -1);
    const qzfptz::FisheyeMatrix scaled{{2, 0, 0, 0, 1, 0, 0, 0, 1}};  // R^T R - I = diag(3, 0, 0)
    c = check_rotation(scaled);
    EXPECT_DOUBLE_EQ(c.orthonormality, 3);
    EXPECT_DOUBLE_EQ(c.determinant, 2);
}

// The bytes 0, 11, 22 and 33 print as 00 0b 16 21, in lower case. An odd digit count, a non-hex
// digit and an unfitting length are each refused.
TEST(Helpers, BlockHex) {
    unsigned char bytes[24];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 11);
    const Block b = *Block::from_bytes(bytes, sizeof bytes);
    EXPECT_EQ(from_hex(to_hex(b), "t"), b);
    EXPECT_EQ(to_hex(b).substr(0, 8), "000b1621");
    EXPECT_THROW(from_hex("abc", "t"), InputError);
    EXPECT_THROW(from_hex(std::string(48, 'g'), "t"), InputError);
    EXPECT_THROW(from_hex(std::string(50, '0'), "t"), InputError);  // 25 bytes
}

// Rounds down to 1, 2 or 5 times a power of ten; a value already on such a step stays, as 200
// does.
TEST(Helpers, NiceScale) {
    struct Case {
        double v, want;
    } cases[] = {{1, 1}, {1.9, 1}, {2, 2}, {4.99, 2}, {5, 5}, {73, 50}, {0.031, 0.02}, {200, 200}};
    for (const Case &k : cases) EXPECT_NEAR(nice_floor(k.v), k.want, 1e-12) << k.v;
}

// Letter case and hyphens do not count against a match, and a name far from all candidates yields
// an empty string, not the least bad guess.
TEST(Helpers, NameSuggestions) {
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
    const std::vector<std::string> names = {"camera_kind", "lens_kind", "zoom_mode", "zoom_table"};
    EXPECT_EQ(nearest_name("camera_knd", names), "camera_kind");
    EXPECT_EQ(nearest_name("CAMERA-KIND", names), "camera_kind");
    EXPECT_EQ(nearest_name("zoom_tabel", names), "zoom_table");
    EXPECT_EQ(nearest_name("brightness", names), "");
}
