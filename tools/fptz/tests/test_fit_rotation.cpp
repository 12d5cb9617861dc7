// The rotation fit: recovered from rays made by a known rotation, always
// proper, built from the rays the library itself fits, and its block read
// by QZFPTZ_Locate unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fit_rotation.h"
#include "qzfptz.h"

namespace fptz_tool {
namespace {

// The rotation by angle about a unit axis (Rodrigues), row-major.
void axis_angle(const double k[3], double angle, double r[9]) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = k[0], y = k[1], z = k[2];
    const double m[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                         t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                         t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    std::memcpy(r, m, sizeof m);
}

// Makes unit master rays from an azimuth and an elevation that both advance with i, so that no two
// rays of a set coincide, and maps each by r to get its dome ray.
std::vector<RayPair> rays_through(const double r[9], int count, bool mirror) {
    std::vector<RayPair> out;
    for (int i = 0; i < count; ++i) {
        const double a = 0.7 * i + 0.3, e = 0.2 + 0.13 * i;
        RayPair p{{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)}, {}};
        for (int row = 0; row < 3; ++row) {
            p.dome[row] = r[3 * row] * p.master[0] + r[3 * row + 1] * p.master[1] +
                          r[3 * row + 2] * p.master[2];
        }
        // Flipping one axis after the rotation gives the map from master to dome a determinant of
        // -1, so no proper rotation can reproduce these rays exactly.
        if (mirror) p.dome[2] = -p.dome[2];
        out.push_back(p);
    }
    return out;
}

// Expands along the first row. An orthogonal matrix gives 1 if it is a rotation and -1 if it
// contains a reflection.
double det(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The angles run from no rotation to just short of half a turn. Two rays are the fewest that can
// work: they fix two directions, and the demand for a proper rotation settles the third.
TEST(FitRotation, RecoversTheRotationThatMadeTheRays) {
    const double axis[3] = {0.48, -0.6, 0.64};
    for (double angle : {0.0, 0.4, 2.0, 3.1}) {
        double truth[9], fitted[9];
        axis_angle(axis, angle, truth);
        for (int count : {2, 3, 8}) {
            ASSERT_TRUE(procrustes_rotation(rays_through(truth, count, false), fitted));
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(fitted[i], truth[i], 1e-12) << angle << " " << count;
        }
    }
}

// An unconstrained orthogonal fit would follow the mirrored rays and return determinant -1. Only
// the determinant is checked, as there is no true rotation to compare with.
TEST(FitRotation, MirroredRaysStillGiveAProperRotation) {
    const double axis[3] = {0, 0, 1};
    double truth[9], fitted[9];
    axis_angle(axis, 0.5, truth);
    ASSERT_TRUE(procrustes_rotation(rays_through(truth, 8, true), fitted));
    EXPECT_NEAR(det(fitted), 1, 1e-12);
}

// The same ray twice counts as two pairs but one direction, and any turn about that direction fits
// equally well. The fit must therefore judge the directions and not just the number of pairs.
TEST(FitRotation, OneDirectionFixesNoRotation) {
    double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, fitted[9];
    std::vector<RayPair> rays = rays_through(identity, 1, false);
    rays.push_back(rays[0]);
    EXPECT_FALSE(procrustes_rotation(rays, fitted));
}

// In the rank-deficient cases some singular values are zero, and the matrix then says nothing
// about the matching columns of the factors. Those columns still have to be filled in so that v
// stays orthogonal.
TEST(FitRotation, SvdRebuildsTheMatrixFromOrthogonalFactors) {
    const double cases[][9] = {{2, -1, 0.5, 0.3, 4, 1, -2, 0.1, 3},
                               {1, 2, 3, 2, 4, 6, 1, 1, 1},  // rank 2
                               {0, 0, 0, 0, 5, 0, 0, 0, 0}};
    for (const auto &a : cases) {
        double u[9], s[3], v[9];
        svd3(a, u, s, v);
        // The singular values must come in descending order.
        EXPECT_GE(s[0], s[1]);
        EXPECT_GE(s[1], s[2]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double rebuilt = 0, vtv = 0;
                for (int k = 0; k < 3; ++k) {
                    // Sums U * diag(s) * V^T, with v not transposed: entry 3 * j + k is row j of
                    // singular vector k.
                    rebuilt += u[3 * i + k] * s[k] * v[3 * j + k];
                    vtv += v[3 * k + i] * v[3 * k + j];
                }
                EXPECT_NEAR(rebuilt, a[3 * i + j], 1e-12);
                EXPECT_NEAR(vtv, i == j ? 1 : 0, 1e-12);
            }
        }
    }
}

// One pair makes the library's matrix the outer product dome * master^T:
// the same rays the tool forms, taken from the library itself.
TEST(FitRotation, RaysAreTheOnesTheLibraryFits) {
    const std::vector<int32_t> zooms = {10, 20};
    // Built only to obtain an effective configuration, which is then switched to a fisheye master
    // for the installation under test.
    Installation inst(2048, 2048, zooms, library_defaults(2048, 2048, zooms));
    QZFPTZ_CONFIG c = inst.effective();
    c.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    c.fisheye_cx = c.fisheye_cy = 4096;
    c.fisheye_radius = 4000;
    Installation fisheye(2048, 2048, zooms, c);
    const Pair cases[] = {
        {5000, 3000, 421, 533, 0}, {900, 7000, 3550, 120, 0}, {4096, 4096, 1800, 900, 0}};
    for (const Pair &p : cases) {
        const qzfptz::Result<Block> fit = fisheye.calibrate({p});
        ASSERT_TRUE(fit.ok());
        const Block &block = fit.value;
        double m[9];
        // The fisheye block is nine row-major doubles; rows belong to the dome ray and columns to
        // the master ray, so entry (0, 1) is dome[0] * master[1].
        std::memcpy(m, block.data(), sizeof m);
        const std::vector<RayPair> rays = fisheye_ray_pairs(fisheye.effective(), 2048, 2048, {p});
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[3 * i + j], rays[0].dome[i] * rays[0].master[j], 1e-9);
        }
    }
}

// Pairs made by a known rotation of the library's own rays: the fitted
// block, read by QZFPTZ_Locate, sends each pair's point to its reading.
TEST(FitRotation, LocateReadsTheBlockUnchanged) {
    const std::vector<int32_t> zooms = {10, 20};
    QZFPTZ_CONFIG c = library_defaults(2048, 2048, zooms);
    c.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    c.fisheye_cx = c.fisheye_cy = 4096;
    c.fisheye_radius = 4000;
    Installation inst(2048, 2048, zooms, c);
    const double axis[3] = {0.1, 0.2, 0.974679434480896};
    double truth[9];
    axis_angle(axis, 1.1, truth);
    std::vector<Pair> pairs;
    for (int i = 0; i < 10; ++i) {
        Pair p{1200 + 700 * i, 7000 - 600 * i, 0, 0, 0};
        // The zero readings in p are placeholders, since only the master ray is used from this
        // result.
        const RayPair r = fisheye_ray_pairs(inst.effective(), 2048, 2048, {p})[0];
        double w[3];
        for (int row = 0; row < 3; ++row) {
            w[row] = truth[3 * row] * r.master[0] + truth[3 * row + 1] * r.master[1] +
                     truth[3 * row + 2] * r.master[2];
        }
        // Half a turn is 1800 decidegrees. atan2 returns negative angles for half of the circle,
        // and these are moved up a turn.
        double pan = std::atan2(w[1], w[0]) * 1800 / M_PI;
        if (pan < 0) pan += 3600;
        // Rounding can reach a full turn, as 3599.7 does, and the remainder brings that back to 0.
        p.pan = static_cast<int32_t>(std::lround(pan)) % 3600;
        p.tilt = static_cast<int32_t>(std::lround(std::asin(w[2]) * 1800 / M_PI));
        pairs.push_back(p);
    }
    Block block;
    ASSERT_TRUE(fit_rotation_block(inst.effective(), 2048, 2048, pairs, &block));
    // Nine doubles, the same layout as the library's own fisheye block.
    ASSERT_EQ(block.size(), 72u);
    for (const Pair &p : pairs) {
        const LocateOutcome at = inst.locate_point(block, p.x, p.y);
        int32_t dp = std::abs(at.value.pan - p.pan);
        dp = std::min(dp, 3600 - dp);
        // The readings were rounded to whole decidegrees before the fit, so the match cannot be
        // exact.
        EXPECT_LE(dp, 3);
        EXPECT_LE(std::abs(at.value.tilt - p.tilt), 2);
    }
}

}  // namespace
}  // namespace fptz_tool
