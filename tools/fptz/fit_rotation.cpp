/*
 * Finds the rotation that best carries the master's viewing rays onto the dome's and packs it into
 * a block. Each pair becomes two unit vectors, the master's through the lens polynomial and the
 * dome's straight from pan and tilt. Their outer products are summed into one 3x3 matrix, and
 * svd3() splits it into the factors from which the rotation is built. Pairs that do not determine
 * a rotation are reported as a failure.
 */
#include "fit_rotation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "norm_units.h"

namespace fptz_tool {

namespace {

// The library's constants for angles: pi as 3.1415926 when angles become
// rays, and 3.14 when the lens model turns an azimuth into decidegrees.
constexpr double kLibraryPi = 3.1415926;
constexpr double kAzimuthPi = 3.14;

// Angles are in tenths of a degree, so 1800 is half a turn. The result has unit length: (900, 0)
// points along the second axis and (0, 900) along the third.
void ray(int32_t h, int32_t v, double out[3]) {
    const double a = h * kLibraryPi / 1800;
    const double e = v * kLibraryPi / 1800;
    out[0] = std::cos(e) * std::cos(a);
    out[1] = std::cos(e) * std::sin(a);
    out[2] = std::sin(e);
}

// Angles straddling the 0/3600 seam made contiguous, as the library does
// before it forms the rays.
void unwrap_pans(std::vector<int32_t> *pans) {
    int64_t hi = 0;
    int64_t lo = 20000;
    for (int32_t p : *pans) {
        hi = std::max<int64_t>(hi, p);
        lo = std::min<int64_t>(lo, p);
    }
    // Pans 3550 and 20 span 3530, so 3550 becomes -50. Since kLibraryPi is cut short, a shift by
    // 3600 is not exactly a full turn, and it changes the ray by about 1e-7.
    if (hi - lo <= 1800) return;
    for (int32_t &p : *pans) {
        if (p > 1800) p -= 3600;
    }
}

double det3(const double m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

std::vector<RayPair> fisheye_ray_pairs(const QZFPTZ_CONFIG &effective, int32_t image_width,
                                       int32_t image_height, const std::vector<Pair> &pairs) {
    std::vector<int32_t> azimuth, elevation, pan, tilt;
    for (const Pair &p : pairs) {
        const int32_t dx = norm_to_pixels(p.x, image_width) - effective.fisheye_cx;
        const int32_t dy = norm_to_pixels(p.y, image_height) - effective.fisheye_cy;
        // With dx as the first argument the angle runs from the +y axis towards +x. For dx = 100
        // and dy = 0 it is 900.46, truncated to 900, and the half turn added below makes it 2700.
        int32_t az = static_cast<int32_t>(std::atan2(dx, dy) * 10 * 180 / kAzimuthPi);
        const double rn =
            std::sqrt(static_cast<double>(dx * dx + dy * dy)) / effective.fisheye_radius;
        // The polynomial takes the distance from the centre as a fraction of the radius. Division
        // by 100 leaves tenths of a degree, the unit ray() expects.
        int32_t el = static_cast<int32_t>(
            (effective.fisheye_c2 * rn * rn + effective.fisheye_c1 * rn + effective.fisheye_c0) /
            100);
        // Keeps the elevation within 0 to 90 degrees, also for points outside the fisheye circle.
        el = std::min(std::max(el, 0), 900);
        az += 1800;
        if (az < 0) az += 3600;
        if (az > 3600) az -= 3600;
        azimuth.push_back(az);
        elevation.push_back(el);
        pan.push_back(p.pan);
        tilt.push_back(p.tilt);
    }
    // Unwrapping depends on the spread of the whole set, so it must wait until every pair is
    // converted. Pans and azimuths are unwrapped separately because each set may straddle the seam
    // on its own.
    unwrap_pans(&pan);
    unwrap_pans(&azimuth);
    std::vector<RayPair> rays(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        ray(azimuth[i], elevation[i], rays[i].master);
        ray(pan[i], tilt[i], rays[i].dome);
    }
    return rays;
}

// Factors the row-major a into u * diag(s) * transpose(v), with s in descending order.
void svd3(const double a[9], double u[9], double s[3], double v[9]) {
    // One-sided Jacobi: rotate column pairs of b = a until they are
    // orthogonal; then b = a V holds U scaled by the singular values.
    double b[9], w[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(b, a, sizeof b);
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                double alpha = 0, beta = 0, gamma = 0;
                for (int i = 0; i < 3; ++i) {
                    alpha += b[3 * i + p] * b[3 * i + p];
                    beta += b[3 * i + q] * b[3 * i + q];
                    gamma += b[3 * i + p] * b[3 * i + q];
                }
                // gamma is the dot product of the two columns, compared with their lengths so that
                // scale does not matter. Skipping zero also protects the division by gamma below.
                if (gamma == 0 || std::fabs(gamma) <= DBL_EPSILON * std::sqrt(alpha * beta))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2 * gamma);
                // Of the two tangents that make the columns orthogonal this is the smaller, so a
                // turn never exceeds 45 degrees; columns of equal length give t = 1 or, with
                // rounding aside, exactly that limit.
                const double t =
                    (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t), sn = c * t;
                for (int i = 0; i < 3; ++i) {
                    const double bp = b[3 * i + p], bq = b[3 * i + q];
                    b[3 * i + p] = c * bp - sn * bq;
                    b[3 * i + q] = sn * bp + c * bq;
                    // w gets the same turn as b, which keeps b = a * w true throughout and makes w
                    // the V factor at the end.
                    const double wp = w[3 * i + p], wq = w[3 * i + q];
                    w[3 * i + p] = c * wp - sn * wq;
                    w[3 * i + q] = sn * wp + c * wq;
                }
            }
        }
        if (!rotated) break;
    }
    double norm[3];
    int order[3] = {0, 1, 2};
    for (int j = 0; j < 3; ++j) {
        norm[j] = std::sqrt(b[j] * b[j] + b[3 + j] * b[3 + j] + b[6 + j] * b[6 + j]);
    }
    // The sorted order matters: procrustes_rotation() takes s[0] as the largest value and flips
    // the column of the smallest. The columns of u and v move along with their values.
    std::sort(order, order + 3, [&](int x, int y) { return norm[x] > norm[y]; });
    for (int k = 0; k < 3; ++k) {
        const int j = order[k];
        s[k] = norm[j];
        for (int i = 0; i < 3; ++i) {
            v[3 * i + k] = w[3 * i + j];
            u[3 * i + k] = norm[j] > 0 ? b[3 * i + j] / norm[j] : 0;
        }
    }
    // Columns of U for vanishing singular values: complete the frame.
    const double tiny = 1e-14 * (s[0] > 0 ? s[0] : 1);
    if (s[2] <= tiny) {
        // The cross product of the first two columns supplies the third. This happens when the
        // rays span only a plane, as with two pairs, and needs those two columns to be sound.
        u[2] = u[3] * u[7] - u[6] * u[4];
        u[5] = u[6] * u[1] - u[0] * u[7];
        u[8] = u[0] * u[4] - u[3] * u[1];
    }
}

bool procrustes_rotation(const std::vector<RayPair> &rays, double rot[9]) {
    double h[9] = {};
    for (const RayPair &r : rays) {
        for (int i = 0; i < 3; ++i) {
            // The dome is on the left and the master on the right, so the result turns master rays
            // into dome rays; swapping them would give the inverse.
            for (int j = 0; j < 3; ++j) h[3 * i + j] += r.dome[i] * r.master[j];
        }
    }
    double u[9], s[3], v[9];
    svd3(h, u, s, v);
    // Two independent directions fix a rotation; one does not.
    if (!(s[0] > 0) || s[1] <= 1e-9 * s[0]) return false;
    // When the plain product would be a mirror image, the sign of the third column is flipped.
    // That column has the smallest singular value, so the change costs the least accuracy.
    const double d = det3(u) * det3(v) < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rot[3 * i + j] =
                u[3 * i] * v[3 * j] + u[3 * i + 1] * v[3 * j + 1] + d * u[3 * i + 2] * v[3 * j + 2];
        }
    }
    return true;
}

Block matrix_block(const double rot[9]) {
    qzfptz::FisheyeMatrix m;
    std::memcpy(m.rot.data(), rot, QZFPTZ_FISHEYE_BLOCK_SIZE);
    return qzfptz::Block::from_fisheye(m);
}

// The block is reset before fitting, so after a failure the caller holds a default block and not
// an earlier result.
bool fit_rotation_block(const QZFPTZ_CONFIG &effective, int32_t image_width, int32_t image_height,
                        const std::vector<Pair> &pairs, Block *block) {
    *block = Block{};
    double rot[9];
    if (!procrustes_rotation(fisheye_ray_pairs(effective, image_width, image_height, pairs), rot)) {
        return false;
    }
    *block = matrix_block(rot);
    return true;
}

}  // namespace fptz_tool
