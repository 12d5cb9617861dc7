// The fisheye-to-dome matrix estimated from angle pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "calib/fptz_calib.h"

namespace {

// Pi cut to seven decimals, about 5.4e-8 too small. The 1e-12 tolerances below are tighter than
// that, so the library's conversion has to agree with this value.
constexpr double kPi = 3.1415926;

struct Ray {
    double x, y, z;
};

// Unit vector of an azimuth h and elevation v in tenths of a degree, where 1800 is half a turn:
// (0, 0) gives (1, 0, 0), and (900, 0) gives nearly (0, 1, 0).
Ray ray_of(double h, double v) {
    const double a = h * kPi / 1800, e = v * kPi / 1800;
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

// Multiplies by a 3 x 3 matrix stored row by row, the layout in which the tests read the solved
// block.
Ray apply(const double *m, const Ray &u) {
    return {m[0] * u.x + m[1] * u.y + m[2] * u.z, m[3] * u.x + m[4] * u.y + m[5] * u.z,
            m[6] * u.x + m[7] * u.y + m[8] * u.z};
}

// Holds the output and work memory of one calibration. The angle lists are flat (azimuth,
// elevation) pairs, hence the count of size / 2, and the 16 extra arena bytes leave room for the
// shift of 3.
struct Solve {
    std::vector<unsigned char> arena = std::vector<unsigned char>(0x318000 + 16);
    double block[9] = {};
    int32_t size = 0;
    int32_t run(const std::vector<int32_t> &master, const std::vector<int32_t> &dome) {
        return fptz_calibrate_fisheye(master.data(), dome.data(),
                                      static_cast<int32_t>(master.size() / 2), block, &size,
                                      arena.data() + 3);  // any start alignment
    }
};

}  // namespace

TEST(CalibFisheye, RecoversARotationAboutTheAxisFromExactPairs) {
    // A turn of 123.4 degrees about the third axis maps integer angles onto
    // integer angles exactly, so the pairs carry no rounding.
    std::vector<int32_t> master, dome;
    // The inputs are not confined to one turn: -300 is negative, and 3000 + 1234 = 4234 lies past
    // 3600.
    const int32_t samples[][2] = {{100, 100}, {900, 450}, {2000, 200}, {3000, 700}, {-300, 850}};
    for (const auto &s : samples) {
        master.insert(master.end(), {s[0], s[1]});
        dome.insert(dome.end(), {s[0] + 1234, s[1]});
    }
    Solve solve;
    ASSERT_EQ(solve.run(master, dome), 1);
    EXPECT_EQ(solve.size, 72);
    const double t = 1234 * kPi / 1800;
    const double expected[9] = {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(solve.block[k], expected[k], 1e-12) << k;
}

TEST(CalibFisheye, RecoversAGeneralRotationToTheRoundingOfDecidegrees) {
    // Rotation from random axis-angle; dome angles rounded to decidegrees.
    std::mt19937 rng(7);
    // The seed is fixed, but the standard does not fix how this distribution turns the generator's
    // output into doubles, so the axis may differ between standard libraries.
    std::uniform_real_distribution<double> uni(-1, 1);
    Ray axis{uni(rng), uni(rng), uni(rng)};
    const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The formula below yields a rotation only for an axis of length 1.
    axis = {axis.x / len, axis.y / len, axis.z / len};
    const double th = 0.7, c = std::cos(th), s = std::sin(th), C = 1 - c;
    // Rodrigues' formula for a turn of 0.7 radians, about 40 degrees, about the axis.
    const double r[9] = {c + axis.x * axis.x * C,          axis.x * axis.y * C - axis.z * s,
                         axis.x * axis.z * C + axis.y * s, axis.y * axis.x * C + axis.z * s,
                         c + axis.y * axis.y * C,          axis.y * axis.z * C - axis.x * s,
                         axis.z * axis.x * C - axis.y * s, axis.z * axis.y * C + axis.x * s,
                         c + axis.z * axis.z * C};
    std::vector<int32_t> master, dome;
    for (int i = 0; i < 40; ++i) {
        const int32_t az = static_cast<int32_t>(rng() % 3600),
                      el = static_cast<int32_t>(rng() % 900);
        const Ray w = apply(r, ray_of(az, el));
        double pan = std::atan2(w.y, w.x) * 1800 / kPi;
        // atan2 gives -1800 to 1800, so negative pans move up one turn. Rounding can still produce
        // 3600 itself, as -0.2 becomes 3599.8.
        if (pan < 0) pan += 3600;
        const double tilt = std::asin(w.z) * 1800 / kPi;
        master.insert(master.end(), {az, el});
        dome.insert(dome.end(), {static_cast<int32_t>(std::lround(pan)),
                                 static_cast<int32_t>(std::lround(tilt))});
    }
    Solve solve;
    ASSERT_EQ(solve.run(master, dome), 1);
    // Rounding moves each dome angle by up to 0.05 degrees, about 8.7e-4 radians, so the matrix
    // can only be recovered to that order.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(solve.block[k], r[k], 2e-3) << k;
}

// One pair cannot fix a rotation. The expected matrix w * u^T sends u to w, because u has length
// 1, and sends every direction perpendicular to u to zero.
TEST(CalibFisheye, OnePairGivesTheOuterProduct) {
    const std::vector<int32_t> master = {700, 300}, dome = {2500, 150};
    Solve solve;
    ASSERT_EQ(solve.run(master, dome), 1);
    const Ray u = ray_of(700, 300), w = ray_of(2500, 150);
    const double wu[3] = {w.x, w.y, w.z}, uu[3] = {u.x, u.y, u.z};
    for (int rr = 0; rr < 3; ++rr) {
        for (int cc = 0; cc < 3; ++cc)
            EXPECT_NEAR(solve.block[3 * rr + cc], wu[rr] * uu[cc], 1e-14);
    }
}

// Two pairs give six equations for nine entries, so the test checks where the rays land and not
// the entries themselves.
TEST(CalibFisheye, TwoPairsMapBothRaysExactly) {
    const std::vector<int32_t> master = {100, 200, 1500, 600}, dome = {3000, 50, 400, 800};
    Solve solve;
    ASSERT_EQ(solve.run(master, dome), 1);
    for (int i = 0; i < 2; ++i) {
        const Ray got = apply(solve.block, ray_of(master[2 * i], master[2 * i + 1]));
        const Ray want = ray_of(dome[2 * i], dome[2 * i + 1]);
        EXPECT_NEAR(got.x, want.x, 1e-12);
        EXPECT_NEAR(got.y, want.y, 1e-12);
        EXPECT_NEAR(got.z, want.z, 1e-12);
    }
}

TEST(CalibFisheye, EqualAnglesGiveTheIdentity) {
    const std::vector<int32_t> angles = {0, 100, 900, 400, 1800, 800, -450, 50, 2700, 600};
    Solve solve;
    ASSERT_EQ(solve.run(angles, angles), 1);
    // Indices 0, 4 and 8 are the diagonal of the row-by-row matrix.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(solve.block[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12) << k;
}

TEST(CalibFisheye, RefusesCountsOutsideTheTables) {
    Solve solve;
    // 202 values make 101 pairs, so even the largest count tried stays inside the input, and the
    // refusal must come from the count itself.
    std::vector<int32_t> angles(202, 100);
    solve.block[0] = 42;
    for (int32_t count : {0, -5, 101}) {
        EXPECT_EQ(fptz_calibrate_fisheye(angles.data(), angles.data(), count, solve.block,
                                         &solve.size, solve.arena.data()),
                  -1);
    }
    // The marker 42 and the initial size of 0 show that a refused call leaves both outputs alone.
    EXPECT_EQ(solve.block[0], 42);
    EXPECT_EQ(solve.size, 0);
}
