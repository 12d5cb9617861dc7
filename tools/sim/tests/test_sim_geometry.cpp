// The simulated world's geometry: cameras that invert themselves, and
// directions whose pan and tilt are known without the simulator.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_installation.h"
#include "sim_random.h"
#include "sim_trial.h"

namespace fptz_sim {
namespace {

struct Camera {
    const char *name;
    Installation in;
};

std::vector<Camera> cameras() {
    FisheyeChoice lean;
    lean.heading_deg = 37;
    lean.lean_deg = 3;
    lean.lean_heading_deg = 120;
    FixedChoice plain;
    plain.heading_deg = 250;
    plain.tilt_deg = 28;
    plain.roll_deg = 1.5;
    FixedChoice corrected = plain;
    corrected.lens_correction = true;
    return {{"fisheye leaning 3 degrees", fisheye_installation(5, lean, {}, 0)},
            {"fixed pinhole with roll", fixed_installation(5, plain, {}, 0)},
            {"fixed with lens distortion", fixed_installation(6, corrected, {}, 0)}};
}

TEST(SimGeometry, SceneShowsItselfBackAtEveryHeight) {
    for (const Camera &c : cameras()) {
        SCOPED_TRACE(c.name);
        const MasterCamera &m = c.in.master;
        Rng rng(7);
        int seen = 0;
        for (int i = 0; i < 400; ++i) {
            const Vec3 p{rng.uniform(-20, 20), rng.uniform(-20, 20), i % 2 ? 1.7 : 0.0};
            double u = 0, v = 0;
            if (!m.project(p, &u, &v)) continue;
            ++seen;
            Vec3 back;
            ASSERT_TRUE(m.back_project(u, v, p.z, &back));
            EXPECT_NEAR(length(back - p), 0, 1e-6);
        }
        EXPECT_GT(seen, 40);
    }
}

TEST(SimGeometry, OpticalAxisLandsOnTheCentre) {
    FisheyeChoice down;
    const Installation f = fisheye_installation(5, down, {}, 0);
    double u = 0, v = 0;
    ASSERT_TRUE(f.master.project({0, 0, 0}, &u, &v));
    // The configuration's centre: 4096 norm units of 2048 pixels.
    EXPECT_NEAR(u, 1024, 1e-9);
    EXPECT_NEAR(v, 1024, 1e-9);
    // A fisheye sees 93 degrees off its axis with the default polynomial:
    // a point just above its horizon is in the picture, one well above not.
    EXPECT_TRUE(f.master.project({100, 0, 5 + 100 * std::tan(2.0 * kDegree)}, &u, &v));
    EXPECT_FALSE(f.master.project({100, 0, 5 + 100 * std::tan(5.0 * kDegree)}, &u, &v));

    FixedChoice c;
    c.heading_deg = 90;
    c.tilt_deg = 45;
    const Installation x = fixed_installation(5, c, {}, 0);
    // Tilted 45 degrees down toward +y from 5 m up: the axis meets the
    // ground at (0, 5).
    ASSERT_TRUE(x.master.project({0, 5, 0}, &u, &v));
    EXPECT_NEAR(u, 960, 1e-9);
    EXPECT_NEAR(v, 540, 1e-9);
    // Ground to the right of the axis (heading +y, so toward +x) shows on
    // the right of the picture, nearer ground lower down.
    ASSERT_TRUE(x.master.project({1, 5, 0}, &u, &v));
    EXPECT_GT(u, 960);
    ASSERT_TRUE(x.master.project({0, 4, 0}, &u, &v));
    EXPECT_GT(v, 540);
}

TEST(SimGeometry, DomeReadingsOfKnownDirections) {
    struct Case {
        const char *what;
        double pan_zero;
        int sense;
        Vec3 point;
        int32_t pan, tilt;
    };
    const Case cases[] = {
        {"level along pan zero", 0, 1, {10, 0, 5}, 0, 0},
        {"quarter turn counter-clockwise", 0, 1, {0, 10, 5}, 900, 0},
        {"quarter turn clockwise, pan counter-clockwise", 0, 1, {0, -10, 5}, 2700, 0},
        {"quarter turn clockwise, pan clockwise", 0, -1, {0, -10, 5}, 900, 0},
        {"pan zero turned 30 degrees", 30, 1, {10, 0, 5}, 3300, 0},
        {"45 degrees down", 0, 1, {5, 0, 0}, 0, 450},
        {"straight down", 0, 1, {0, 0, 0}, 0, 900},
        {"a little above the horizon", 0, 1, {100, 0, 5 + 100 * std::tan(1.0 * kDegree)}, 0, -10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dome d;
        d.position = {0, 0, 5};
        d.pan_zero_deg = c.pan_zero;
        d.pan_sense = c.sense;
        int32_t pan = 0, tilt = 0;
        d.reading(c.point, &pan, &tilt);
        EXPECT_EQ(pan, c.pan);
        EXPECT_EQ(tilt, c.tilt);
    }
}

TEST(SimGeometry, ZoomViewNarrowsAsTenOverZoom) {
    Dome d;
    d.position = {0, 0, 0};
    // 29 degrees to the side fits the 60-degree view at zoom 10; at zoom 20
    // the half view is atan(tan(30) / 2) = 16.1 degrees.
    const Vec3 side{std::cos(29 * kDegree), std::sin(29 * kDegree), 0};
    EXPECT_TRUE(d.sees(side, 0, 0, 10));
    EXPECT_FALSE(d.sees(side, 0, 0, 20));
    const Vec3 near{std::cos(16 * kDegree), std::sin(16 * kDegree), 0};
    EXPECT_TRUE(d.sees(near, 0, 0, 20));
    // Vertically the view is 33.7 degrees at zoom 10.
    const Vec3 low{std::cos(16 * kDegree), 0, -std::sin(16 * kDegree)};
    const Vec3 lower{std::cos(18 * kDegree), 0, -std::sin(18 * kDegree)};
    EXPECT_TRUE(d.sees(low, 0, 0, 10));
    EXPECT_FALSE(d.sees(lower, 0, 0, 10));
}

TEST(SimGeometry, ClickedPixelsComeBackThroughTheNormConversion) {
    for (int32_t size : {704, 1080, 1920, 2048}) {
        for (int32_t p : {0, 1, 7, size / 3, size - 1}) {
            const int32_t n = pixel_to_norm(p, size);
            EXPECT_EQ(static_cast<int64_t>(n) * size / 8192, p) << size << " " << p;
        }
    }
}

TEST(SimRandom, GaussianHasUnitSpreadAndSeedsDiffer) {
    Rng rng(42);
    double sum = 0, sq = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double g = rng.gaussian();
        sum += g;
        sq += g * g;
    }
    EXPECT_NEAR(sum / n, 0, 0.01);
    EXPECT_NEAR(sq / n, 1, 0.01);
    EXPECT_NE(Rng(1).next(), Rng(2).next());
    EXPECT_NE(derive_seed(1, 0, 1), derive_seed(1, 1, 0));
}

}  // namespace
}  // namespace fptz_sim
