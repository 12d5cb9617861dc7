// QZFPTZ_EXT_FisheyeCurveFor: the core polynomial closest to a projection,
// judged here with the polynomial as qzfptz.h defines it and the C
// library's inverse sines and tangents (neither used by the fit), against
// a least-squares fit made here, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "qzfptz_ext.h"

namespace {

// Compares a fitted quadratic with the projection it stands for, both taken as functions of rho,
// which runs from 0 at the centre to 1 at the circle's edge. One helper gives the projection's
// angle off the axis, another the polynomial's elevation, and a third takes the largest gap
// between them, the two angles adding up to 90 degrees where they agree. The library's
// coefficients and the rival least-squares ones pass through that same measure, so their results
// compare directly. The tests share no state and can run in any order.
constexpr double kPi = 3.14159265358979323846;

// The angle off the axis of a projection at rho, degrees.
double truth_deg(int32_t projection, double fov_deg, double rho) {
    const double half = 0.5 * fov_deg * kPi / 180;
    // Equidistant is the fallthrough case: the angle grows in proportion to rho. Each formula
    // gives half the field of view at rho 1. At 180 degrees and rho 0.5 the angles are 45
    // (equidistant), 41.4 (equisolid), 53.1 (stereographic) and 30 (orthographic).
    double t = rho * half;
    if (projection == QZFPTZ_EXT_PROJECTION_EQUISOLID) t = 2 * std::asin(rho * std::sin(half / 2));
    if (projection == QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC) {
        t = 2 * std::atan(rho * std::tan(half / 2));
    }
    if (projection == QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC) t = std::asin(rho * std::sin(half));
    return t * 180 / kPi;
}

// The core's elevation rho radii from the centre, degrees: (c2 rho^2 +
// c1 rho + c0) / 100 decidegrees, as its ray uses it (held to 0..90).
double core_elevation_deg(int32_t c2, int32_t c1, int32_t c0, double rho) {
    // The coefficients are thousandths of a degree, so 0, -90000, 90000 at rho 0.5 give 45000 /
    // 100 = 450 decidegrees, or 45 degrees.
    const double elevation = (c2 * rho * rho + c1 * rho + c0) / 100;
    return std::fmin(std::fmax(elevation, 0.0), 900.0) / 10;
}

// The polynomial's side is held at 0 but the true elevation is not, so a field of view beyond 180
// degrees has a floor no coefficients can get under: at 200 degrees equidistant the rim's true
// elevation is -10, and the result is at least 10.
double worst_deg(int32_t projection, double fov, int32_t c2, int32_t c1, int32_t c0) {
    double worst = 0;
    for (int i = 0; i <= 5000; ++i) {
        const double rho = i / 5000.0;
        const double e =
            core_elevation_deg(c2, c1, c0, rho) - (90 - truth_deg(projection, fov, rho));
        worst = std::fmax(worst, std::fabs(e));
    }
    return worst;
}

// An ordinary least-squares quadratic of the elevation, rounded: any fit
// that minimises the worst angle does at least as well as it.
double least_squares_worst(int32_t projection, double fov) {
    // Normal equations with the right-hand side as fourth column, unknowns ordered c0, c1, c2.
    double a[3][4] = {};
    for (int i = 0; i <= 1000; ++i) {
        const double rho = i / 1000.0;
        // Held at 0 like the core's elevation, so rim samples past 90 degrees off the axis don't
        // pull the curve below what the core can show. The factor 1000 puts the solution in the
        // coefficients' units.
        const double y = std::fmax(0.0, 90 - truth_deg(projection, fov, rho)) * 1000;
        const double basis[3] = {1, rho, rho * rho};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) a[r][c] += basis[r] * basis[c];
            a[r][3] += basis[r] * y;
        }
    }
    // Elimination needs no row swaps: 1, rho and rho squared are independent over these samples,
    // so the matrix is positive definite and its pivots stay above zero.
    for (int col = 0; col < 3; ++col) {
        for (int r = col + 1; r < 3; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 4; ++c) a[r][c] -= f * a[col][c];
        }
    }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        double v = a[r][3];
        for (int c = r + 1; c < 3; ++c) v -= a[r][c] * x[c];
        x[r] = v / a[r][r];
    }
    // The solution is stored lowest power first, while worst_deg takes the highest first.
    return worst_deg(projection, fov, static_cast<int32_t>(std::lround(x[2])),
                     static_cast<int32_t>(std::lround(x[1])),
                     static_cast<int32_t>(std::lround(x[0])));
}

TEST(FisheyeCurveFor, EquidistantHalfSphereIsExact) {
    int32_t c2 = 1, c1 = 1, c0 = 1;
    double residual = -1;
    ASSERT_EQ(QZFPTZ_EXT_FisheyeCurveFor(QZFPTZ_EXT_PROJECTION_EQUIDISTANT, 180, &c2, &c1, &c0,
                                         &residual),
              QZFPTZ_EXT_OK);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(c1, -90000);
    EXPECT_EQ(c0, 90000);
    EXPECT_LT(residual, 1e-9);
}

TEST(FisheyeCurveFor, ResidualIsTheCoresWorstAngleAndNoFitDoesBetter) {
    struct Case {
        int32_t projection;
        double fov;
    };
    const Case cases[] = {
        {QZFPTZ_EXT_PROJECTION_EQUIDISTANT, 120},   {QZFPTZ_EXT_PROJECTION_EQUIDISTANT, 200},
        {QZFPTZ_EXT_PROJECTION_EQUISOLID, 150},     {QZFPTZ_EXT_PROJECTION_EQUISOLID, 180},
        {QZFPTZ_EXT_PROJECTION_EQUISOLID, 190},     {QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC, 160},
        {QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC, 180}, {QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC, 220},
        {QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC, 140},  {QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC, 180},
    };
    for (const Case &c : cases) {
        int32_t c2 = 0, c1 = 0, c0 = 0;
        // No worst angle can be negative, so a residual left unwritten fails the comparison with
        // the measured one.
        double residual = -1;
        ASSERT_EQ(QZFPTZ_EXT_FisheyeCurveFor(c.projection, c.fov, &c2, &c1, &c0, &residual),
                  QZFPTZ_EXT_OK);
        const double measured = worst_deg(c.projection, c.fov, c2, c1, c0);
        std::printf("projection %d, %.0f deg: %d %d %d, worst %.3f deg (least squares %.3f)\n",
                    c.projection, c.fov, c2, c1, c0, residual,
                    least_squares_worst(c.projection, c.fov));
        // The fit samples rho more coarsely than this test.
        EXPECT_NEAR(residual, measured, 2e-3) << c.projection << " " << c.fov;
        EXPECT_LE(residual, least_squares_worst(c.projection, c.fov) + 1e-3)
            << c.projection << " " << c.fov;
        // Nudging any coefficient makes the worst angle no smaller.
        for (int k = 0; k < 3; ++k) {
            // In thousandths of a degree: a step of 40 on c0 shifts the unclamped curve by 0.04
            // degrees everywhere, on c1 or c2 by that much only at the rim.
            for (int32_t step : {-40, -3, 3, 40}) {
                int32_t v[3] = {c2, c1, c0};
                v[k] += step;
                EXPECT_GE(worst_deg(c.projection, c.fov, v[0], v[1], v[2]), measured - 1e-3)
                    << c.projection << " " << c.fov << " coefficient " << k << " " << step;
            }
        }
    }
}

TEST(FisheyeCurveFor, DefaultCurveIsOneLensAmongMany) {
    // 93.2 degrees off the axis at the circle's edge.
    const double edge = (-4453 - 88750 + 90000) / 100.0;  // decidegrees
    EXPECT_NEAR(90 - edge / 10, 93.2, 0.01);
    // No common projection of a 180 degree lens is the default curve.
    for (int32_t p = QZFPTZ_EXT_PROJECTION_EQUIDISTANT; p <= QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC;
         ++p) {
        int32_t c2 = 0, c1 = 0, c0 = 0;
        // Also shows that the residual pointer may be null.
        ASSERT_EQ(QZFPTZ_EXT_FisheyeCurveFor(p, 180, &c2, &c1, &c0, nullptr), QZFPTZ_EXT_OK);
        EXPECT_FALSE(c2 == -4453 && c1 == -88750 && c0 == 90000) << p;
        EXPECT_GT(worst_deg(p, 180, -4453, -88750, 90000), worst_deg(p, 180, c2, c1, c0)) << p;
    }
}

TEST(FisheyeCurveFor, RefusalsWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char *what;
        double fov;
        int32_t projection;
        int32_t code;
    };
    // The accepted rows sit next to the limits. Past 360 degrees equisolid, or 180 orthographic,
    // the sine turns back and two angles would share one rho; at 360 stereographic the tangent of
    // 90 degrees has no finite value.
    const Row rows[] = {
        {"projection 0", 180, 0, QZFPTZ_EXT_ERR_PARAM},
        {"projection 5", 180, 5, QZFPTZ_EXT_ERR_PARAM},
        {"fov 0", 0, QZFPTZ_EXT_PROJECTION_EQUISOLID, QZFPTZ_EXT_ERR_PARAM},
        {"fov -10", -10, QZFPTZ_EXT_PROJECTION_EQUISOLID, QZFPTZ_EXT_ERR_PARAM},
        {"fov nan", nan, QZFPTZ_EXT_PROJECTION_EQUISOLID, QZFPTZ_EXT_ERR_PARAM},
        {"fov inf", inf, QZFPTZ_EXT_PROJECTION_EQUIDISTANT, QZFPTZ_EXT_ERR_PARAM},
        {"equisolid 361", 361, QZFPTZ_EXT_PROJECTION_EQUISOLID, QZFPTZ_EXT_ERR_PARAM},
        {"equisolid 360", 360, QZFPTZ_EXT_PROJECTION_EQUISOLID, QZFPTZ_EXT_OK},
        {"stereographic 360", 360, QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC, QZFPTZ_EXT_ERR_PARAM},
        {"stereographic 359", 359, QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC, QZFPTZ_EXT_OK},
        {"orthographic 181", 181, QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC, QZFPTZ_EXT_ERR_PARAM},
        {"orthographic 1", 1, QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC, QZFPTZ_EXT_OK},
    };
    for (const Row &row : rows) {
        // The 7s are markers: a refused call must leave all four outputs exactly as they were.
        int32_t c2 = 7, c1 = 7, c0 = 7;
        double residual = 7;
        EXPECT_EQ(QZFPTZ_EXT_FisheyeCurveFor(row.projection, row.fov, &c2, &c1, &c0, &residual),
                  row.code)
            << row.what;
        if (row.code != QZFPTZ_EXT_OK) {
            EXPECT_TRUE(c2 == 7 && c1 == 7 && c0 == 7 && residual == 7) << row.what;
        } else {
            EXPECT_TRUE(std::isfinite(residual) && residual >= 0) << row.what;
        }
    }
    int32_t c = 0;
    // One coefficient pointer is null at a time. The residual is null too, which is accepted
    // elsewhere, so it does not account for the refusal.
    EXPECT_EQ(QZFPTZ_EXT_FisheyeCurveFor(1, 180, nullptr, &c, &c, nullptr), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_FisheyeCurveFor(1, 180, &c, nullptr, &c, nullptr), QZFPTZ_EXT_ERR_PARAM);
    EXPECT_EQ(QZFPTZ_EXT_FisheyeCurveFor(1, 180, &c, &c, nullptr, nullptr), QZFPTZ_EXT_ERR_PARAM);
}

}  // namespace
