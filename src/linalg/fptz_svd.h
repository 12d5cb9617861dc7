// Golub-Reinsch singular value decomposition and the pseudo-inverse built
// on it. The drivers work on FPTZ_MAT headers and check them; the cores
// work on raw arrays with row strides and trust their caller.
#ifndef FPTZ_SVD_H
#define FPTZ_SVD_H

#include <cstdint>

#include "linalg/fptz_kernels.h"
#include "linalg/fptz_mat.h"

// Moore-Penrose pseudo-inverse of the m x n src into the first m columns of
// the n x m dst, singular values at or below a relative threshold counted as
// zero. Returns w[min-1] / w[0] (0 when w[0] is below machine epsilon), or
// -1.0 with a message and nothing written when src or work is unusable or
// dst has no rows, columns or data. A dst of the wrong shape is reported
// and left alone, but the decomposition is done and its ratio returned.
double fptz_pinv(FPTZ_MAT src, FPTZ_SVD_WORK *work, FPTZ_MAT dst);

// Decomposes src into work->w (largest first), work->u (min x m) and
// work->v (min x n), using the shapes already set on those headers.
void fptz_svd(FPTZ_MAT src, FPTZ_SVD_WORK *work);

// Writes V * diag(1/w) * U^T from the factors in work into dst.
void fptz_svd_backsub(FPTZ_SVD_WORK *work, FPTZ_MAT dst);

// Decomposes the m x n matrix held by columns in at (m >= n >= 1: column j
// is row j of at, stride ldat >= m; overwritten) with the kernels kern: n
// singular values into w, n left vectors of m values as rows of ut, n
// right vectors of n values as rows of vt. scratch holds n doubles.
void fptz_svd_core(const FPTZ_KERNELS *kern, double *at, int32_t ldat, int32_t m, int32_t n,
                   double *w, double *ut, int32_t ldut, double *vt, int32_t ldvt, double *scratch);

#endif
