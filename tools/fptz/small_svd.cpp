/*
 * Solves a small least-squares problem by rotating pairs of columns in a working copy of A until
 * all are orthogonal, then adding up one term per column into x. Each rotation is applied to v as
 * well, which keeps u = A V true throughout. The column lengths then serve as singular values, and
 * b is used only in the final sum.
 */
#include "small_svd.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace fptz_tool {

void least_squares(const double *a, int rows, int cols, const double *b, double *x) {
    // Rotating column pairs of U = A until they are orthogonal leaves
    // U = A V with columns u_j = sigma_j * (left singular vector j).
    std::vector<double> u(a, a + static_cast<size_t>(rows) * cols);
    double v[kMaxSvdColumns][kMaxSvdColumns] = {};
    for (int j = 0; j < cols; ++j) v[j][j] = 1;
    // Rotating one pair can disturb another, so sweeps repeat until one passes without a rotation.
    // The cap ends the loop for input that never settles, such as NaN, for which the test below
    // never holds.
    for (int sweep = 0; sweep < 100; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < cols - 1; ++p) {
            for (int q = p + 1; q < cols; ++q) {
                double alpha = 0, beta = 0, gamma = 0;
                for (int i = 0; i < rows; ++i) {
                    const double up = u[static_cast<size_t>(i) * cols + p];
                    const double uq = u[static_cast<size_t>(i) * cols + q];
                    alpha += up * up;
                    beta += uq * uq;
                    gamma += up * uq;
                }
                // The overlap is judged relative to the column lengths. The separate test for 0
                // also keeps zeta from dividing by zero.
                if (gamma == 0 || std::fabs(gamma) <= DBL_EPSILON * std::sqrt(alpha * beta)) {
                    continue;
                }
                rotated = true;
                // t is the tangent of the smaller angle that makes the pair orthogonal. For alpha
                // 1, beta 2, gamma 1: zeta is 0.5 and t is 0.618.
                const double zeta = (beta - alpha) / (2 * gamma);
                const double t =
                    (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t);
                const double s = c * t;
                for (int i = 0; i < rows; ++i) {
                    double &up = u[static_cast<size_t>(i) * cols + p];
                    double &uq = u[static_cast<size_t>(i) * cols + q];
                    const double np = c * up - s * uq;
                    uq = s * up + c * uq;
                    up = np;
                }
                for (int k = 0; k < cols; ++k) {
                    const double np = c * v[k][p] - s * v[k][q];
                    v[k][q] = s * v[k][p] + c * v[k][q];
                    v[k][p] = np;
                }
            }
        }
        if (!rotated) break;
    }
    double sigma[kMaxSvdColumns];
    double sigma_sum = 0;
    for (int j = 0; j < cols; ++j) {
        double ss = 0;
        for (int i = 0; i < rows; ++i) {
            const double e = u[static_cast<size_t>(i) * cols + j];
            ss += e * e;
        }
        sigma[j] = std::sqrt(ss);
        sigma_sum += sigma[j];
    }
    const double threshold = 2 * DBL_EPSILON * sigma_sum;
    for (int k = 0; k < cols; ++k) x[k] = 0;
    for (int j = 0; j < cols; ++j) {
        // Dividing by a vanishing sigma would blow up x; skipping the column gives the
        // smallest-norm solution.
        if (sigma[j] <= threshold) continue;
        double ub = 0;
        for (int i = 0; i < rows; ++i) ub += u[static_cast<size_t>(i) * cols + j] * b[i];
        // One sigma normalises u_j, the other is the inverse singular value.
        const double coefficient = ub / (sigma[j] * sigma[j]);
        for (int k = 0; k < cols; ++k) x[k] += v[k][j] * coefficient;
    }
}

}  // namespace fptz_tool
