// Decomposition driver: lays the source into the workspace by columns (a
// wide source already is its transpose held that way) and runs the core on
// that copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "linalg/fptz_svd.h"

void fptz_svd(FPTZ_MAT src, FPTZ_SVD_WORK *work) {
    const int32_t m = src.rows;
    const int32_t n = src.cols;
    const bool tall = m >= n;
    const int32_t big = tall ? m : n;
    const int32_t small = tall ? n : m;

    // The left singular vectors of the transpose are the right ones of src,
    // so swapping the factors leaves u and v holding src's own vectors.
    FPTZ_MAT *left = tall ? work->u : work->v;
    FPTZ_MAT *right = tall ? work->v : work->u;

    // The core takes the tall matrix by columns: a wide src already is its
    // transpose held that way.
    double *copy = work->buffer + big + 2 * static_cast<ptrdiff_t>(small);
    if (tall) {
        fptz_transpose(src, FPTZ_MAT{copy, small, big});
    } else {
        std::memcpy(copy, src.data,
                    static_cast<size_t>(m) * static_cast<size_t>(n) * sizeof(double));
    }

    FPTZ_MAT *w = work->w;
    const bool in_place = !(w->rows > 1 && w->cols > 1) && w->rows + w->cols - 1 == small;
    double *values = in_place ? w->data : work->buffer + small + big;

    fptz_svd_core(fptz_kernels_for_this_cpu(), copy, big, big, small, values, left->data,
                  left->cols, right->data, right->cols, work->buffer);

    if (!in_place) {
        // A matrix-shaped w gets the values on its diagonal (or down its
        // only column) and zeros elsewhere.
        const int64_t count = static_cast<int64_t>(w->rows) * w->cols;
        if (count > 0) std::memset(w->data, 0, static_cast<size_t>(count) * sizeof(double));
        for (int32_t i = 0; i < small; ++i) {
            const ptrdiff_t at = w->cols == 1 ? i : static_cast<ptrdiff_t>(i) * w->cols + i;
            w->data[at] = values[i];
        }
    }
}
