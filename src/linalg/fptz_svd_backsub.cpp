// Back-substitution: V * diag(1/w) * U^T with negligible values dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "linalg/fptz_pair.h"
#include "linalg/fptz_svd.h"

namespace {

// Columns j..j+2P-1 of row k of x: the sum over the kept values, in their
// order, of vt[i][k] times the scaled row i, from +0; the sums stay in
// registers instead of going through x once per value.
template <int P>
void backsub_columns(int32_t m, int32_t nm, const double *w, double thr, const double *vt,
                     int32_t ldvt, int32_t k, const double *scaled, int32_t j, double *xk) {
    fptz::Pair acc[P];
    for (int p = 0; p < P; ++p) acc[p] = fptz::splat(0.0);
    int32_t t = 0;
    for (int32_t i = 0; i < nm; ++i) {
        if (!(w[i] > thr)) continue;
        const fptz::Pair a = fptz::splat(vt[static_cast<ptrdiff_t>(i) * ldvt + k]);
        const double *row = scaled + static_cast<ptrdiff_t>(t) * m + j;
        for (int p = 0; p < P; ++p) {
            acc[p] = fptz::add(acc[p], fptz::mul(a, fptz::load2(row + 2 * p)));
        }
        ++t;
    }
    for (int p = 0; p < P; ++p) fptz::store2(xk + j + 2 * p, acc[p]);
}

}  // namespace

void fptz_svd_backsub_core(int32_t m, int32_t n, const double *w, const double *ut, int32_t ldut,
                           const double *vt, int32_t ldvt, double *x, int32_t ldx,
                           double *scratch) {
    const int32_t nm = m < n ? m : n;

    // Relative cut-off: twice epsilon times the sum of all singular values.
    double sum = 0.0;
    for (int32_t i = 0; i < nm; ++i) sum = sum + w[i];
    const double thr = 4.440892098500626e-16 * sum;

    // Row i of U^T scaled by 1/w[i], for each kept value, one after another.
    int32_t kept = 0;
    for (int32_t i = 0; i < nm; ++i) {
        if (!(w[i] > thr)) continue;
        const double r = 1.0 / w[i];
        const double *ui = ut + static_cast<ptrdiff_t>(i) * ldut;
        double *row = scratch + static_cast<ptrdiff_t>(kept) * m;
        for (int32_t j = 0; j < m; ++j) row[j] = ui[j] * r;
        ++kept;
    }

    for (int32_t k = 0; k < n; ++k) {
        double *xk = x + static_cast<ptrdiff_t>(k) * ldx;
        int32_t j = 0;
        for (; j + 8 <= m; j += 8) backsub_columns<4>(m, nm, w, thr, vt, ldvt, k, scratch, j, xk);
        for (; j + 2 <= m; j += 2) backsub_columns<1>(m, nm, w, thr, vt, ldvt, k, scratch, j, xk);
        if (j < m) {
            double acc = 0.0;
            int32_t t = 0;
            for (int32_t i = 0; i < nm; ++i) {
                if (!(w[i] > thr)) continue;
                acc = acc + vt[static_cast<ptrdiff_t>(i) * ldvt + k] *
                                scratch[static_cast<ptrdiff_t>(t) * m + j];
                ++t;
            }
            xk[j] = acc;
        }
    }
}

void fptz_svd_backsub(FPTZ_SVD_WORK *work, FPTZ_MAT dst) {
    const FPTZ_MAT &u = *work->u;
    const FPTZ_MAT &v = *work->v;
    const FPTZ_MAT &w = *work->w;
    const int32_t m = u.cols;
    const int32_t n = v.cols;
    const int32_t nm = m < n ? m : n;

    // Each of the n destination rows takes m values at stride dst.cols; a
    // narrower destination would have its rows overlap and its end overrun.
    if ((u.rows != u.cols && v.rows != v.cols) || dst.rows != n || dst.cols < m) {
        std::printf("ERROR! V or U matrix must be square\n");
        return;
    }

    // A vector of nm values is read in place; a u.rows x v.rows matrix has
    // its diagonal copied to the front of the buffer.
    const double *values = w.data;
    double *scratch = work->buffer;
    const bool vector = (w.rows == 1 || w.cols == 1) && w.rows + w.cols - 1 == nm;
    if (!vector) {
        if (w.rows != u.rows || w.cols != v.rows) {
            std::printf(
                "ERROR! W must be 1d array of MIN(m,n) elements or matrix which size matches to U "
                "and V!\n");
            return;
        }
        for (int32_t i = 0; i < nm; ++i) {
            work->buffer[i] = w.data[static_cast<ptrdiff_t>(i) * w.cols + i];
        }
        values = work->buffer;
        scratch = work->buffer + nm;
    }

    fptz_svd_backsub_core(m, n, values, u.data, u.cols, v.data, v.cols, dst.data, dst.cols,
                          scratch);
}
