#include "fit/ext_linear.h"

#include <cmath>

#include "engine/fptz_core.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kMaxRows = 3 * kMaxPairs;
// A second-smallest singular value below this fraction of the largest
// leaves the null space more than one-dimensional.
constexpr double kRankTolerance = 1e-9;

// The singular value decomposition of an m x n matrix (m >= n) into the
// arena: values into w, right vectors as rows of v (n x n). The matrix is
// copied by the decomposition.
bool svd_tall(const double *a, int32_t m, int32_t n, Arena arena, double *w, double *v) {
    FPTZ_SVD_WORK *work = fptz_core::svd_workspace(m, n, arena.base, arena.size);
    if (work == nullptr) return false;
    fptz_core::svd(a, m, n, work, w, nullptr, v);
    for (int32_t k = 0; k < n; ++k) {
        if (!std::isfinite(w[k])) return false;
    }
    return true;
}

// The arena minus the first `bytes` (rounded up to 16).
Arena after(Arena a, size_t bytes) {
    bytes = (bytes + 15u) & ~static_cast<size_t>(15u);
    if (bytes > a.size) return Arena{a.base, 0};
    return Arena{a.base + bytes, a.size - bytes};
}

}  // namespace

size_t linear_arena_bytes() {
    // The system matrix, then the decomposition's workspace for its shape.
    const size_t hi = kMaxRows;
    return static_cast<size_t>(kMaxRows) * 9 * sizeof(double) + 16 * (hi * (hi + 2) + 1) +
           8 * (9 * hi + 81 + 9) + 2048;
}

bool svd3(const double *m, Arena arena, double *u, double *w, double *v) {
    FPTZ_SVD_WORK *work = fptz_core::svd_workspace(3, 3, arena.base, arena.size);
    if (work == nullptr) return false;
    fptz_core::svd(m, 3, 3, work, w, u, v);
    for (int k = 0; k < 9; ++k) {
        if (!std::isfinite(u[k]) || !std::isfinite(v[k])) return false;
    }
    return std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]);
}

bool nearest_rotation(const double *m, Arena arena, double *r) {
    double u[9], w[3], v[9];
    if (!svd3(m, arena, u, w, v)) return false;
    if (!(w[1] > kRankTolerance * w[0])) return false;
    // The orthogonal factor U V^T (rows of u and v are the singular
    // vectors). It keeps m's handedness: a dome whose pan turns against the
    // master's azimuth sees the master's rays mirrored.
    double s = 1;
    if (!(w[2] > kRankTolerance * w[0])) {
        // Rank 2 leaves the third axis's sign open: make it proper.
        double uv[9];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                uv[3 * i + j] = u[i] * v[j] + u[3 + i] * v[3 + j] + u[6 + i] * v[6 + j];
            }
        }
        s = det3(uv) < 0 ? -1.0 : 1.0;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] = u[i] * v[j] + u[3 + i] * v[3 + j] + s * u[6 + i] * v[6 + j];
        }
    }
    return true;
}

bool fit_rotation_procrustes(const PairSet &pairs, const Selection &sel, Arena arena, double *r) {
    double c[9] = {};
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) c[3 * a + b] += pairs.dome[i][a] * pairs.master[i][b];
        }
    }
    return nearest_rotation(c, arena, r);
}

bool fit_plane_linear(const PairSet &pairs, const Selection &sel, Arena arena, double *h) {
    const int32_t rows = 3 * sel.count;
    if (sel.count < 4) return false;
    double *a = reinterpret_cast<double *>(arena.base);
    Arena rest = after(arena, static_cast<size_t>(rows) * 9 * sizeof(double));
    int32_t row = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const double *u = pairs.master[i];
        const double *v = pairs.dome[i];
        // Component k of v x (H u): the coefficients of H's rows b and c.
        const int32_t idx[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        for (int k = 0; k < 3; ++k) {
            double *out = a + static_cast<size_t>(row + k) * 9;
            for (int c = 0; c < 9; ++c) out[c] = 0;
            const int32_t p = idx[k][0];
            const int32_t q = idx[k][1];
            // v_p (Hu)_q - v_q (Hu)_p
            for (int j = 0; j < 3; ++j) {
                out[3 * q + j] += v[p] * u[j];
                out[3 * p + j] -= v[q] * u[j];
            }
        }
        row += 3;
    }
    double w[9], vt[81];
    if (!svd_tall(a, rows, 9, rest, w, vt)) return false;
    if (!(w[7] > kRankTolerance * w[0])) return false;
    double along = 0;
    for (int k = 0; k < 9; ++k) h[k] = vt[72 + k];
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        double p[3];
        mat_vec3(h, pairs.master[i], p);
        along += dot3(p, pairs.dome[i]);
    }
    if (along < 0) {
        for (int k = 0; k < 9; ++k) h[k] = -h[k];
    }
    return true;
}

bool rotation_fixed_from_plane(const double *h, Arena arena, Model *model) {
    // H = s R A with A upper triangular: H^T H = s^2 A^T A, whose Cholesky
    // factor is s A.
    double hh[9];
    double g[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            g[3 * i + j] = h[i] * h[j] + h[3 + i] * h[3 + j] + h[6 + i] * h[6 + j];
        }
    }
    double u[9] = {};
    for (int j = 0; j < 3; ++j) {
        double d = g[3 * j + j];
        for (int k = 0; k < j; ++k) d -= u[3 * k + j] * u[3 * k + j];
        if (!(d > 0)) return false;
        u[3 * j + j] = std::sqrt(d);
        for (int i = j + 1; i < 3; ++i) {
            double s = g[3 * j + i];
            for (int k = 0; k < j; ++k) s -= u[3 * k + j] * u[3 * k + i];
            u[3 * j + i] = s / u[3 * j + j];
        }
    }
    const double scale = u[8];
    const double a0 = u[0] / scale, a1 = u[4] / scale, a2 = u[2] / scale, a3 = u[5] / scale;
    // A without the skew, then R from H A^-1.
    const double inv[9] = {1 / a0, 0, -a2 / a0, 0, 1 / a1, -a3 / a1, 0, 0, 1};
    // H's sign already points the rays forward; what is left of a negative
    // determinant is a mirrored dome.
    for (int k = 0; k < 9; ++k) hh[k] = h[k];
    double m[9];
    mat_mul3(hh, inv, m);
    if (!nearest_rotation(m, arena, model->r)) return false;
    model->kind = kRotationFixed;
    // Square pixels: one scale for both axes.
    model->a[0] = std::sqrt(a0 * a1);
    model->a[1] = model->a[0];
    model->a[2] = a2;
    model->a[3] = a3;
    return std::isfinite(a0) && std::isfinite(a1) && std::isfinite(a2) && std::isfinite(a3);
}

}  // namespace fptz_ext
