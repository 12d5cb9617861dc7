// Back-substitution: V * diag(1/w) * U^T with negligible values dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "linalg/fptz_kernels.h"
#include "linalg/fptz_svd.h"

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

    fptz_kernels_for_this_cpu()->backsub(m, n, values, u.data, u.cols, v.data, v.cols, dst.data,
                                         dst.cols, scratch);
}
