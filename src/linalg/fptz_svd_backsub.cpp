// Back-substitution: V * diag(1/w) * U^T with negligible values dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "linalg/fptz_svd.h"

void fptz_svd_backsub_core(int32_t m, int32_t n, const double *w, const double *ut, int32_t ldut,
                           const double *vt, int32_t ldvt, double *x, int32_t ldx,
                           double *scratch) {
    const int32_t nm = m < n ? m : n;
    for (int32_t k = 0; k < n; ++k) {
        std::memset(x + static_cast<ptrdiff_t>(k) * ldx, 0,
                    static_cast<size_t>(m) * sizeof(double));
    }

    // Relative cut-off: twice epsilon times the sum of all singular values.
    double sum = 0.0;
    for (int32_t i = 0; i < nm; ++i) sum = sum + w[i];
    const double thr = 4.440892098500626e-16 * sum;

    for (int32_t i = 0; i < nm; ++i) {
        if (!(w[i] > thr)) continue;
        const double r = 1.0 / w[i];
        const double *ui = ut + static_cast<ptrdiff_t>(i) * ldut;
        for (int32_t j = 0; j < m; ++j) scratch[j] = ui[j] * r;
        fptz_axpy_rows(n, m, scratch, 0, vt + static_cast<ptrdiff_t>(i) * ldvt, x, ldx);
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
