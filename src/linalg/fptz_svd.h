// Golub-Reinsch singular value decomposition and the pseudo-inverse built
// on it. The drivers work on FPTZ_MAT headers and check them; the cores
// work on raw arrays with row strides and trust their caller.
#ifndef FPTZ_SVD_H
#define FPTZ_SVD_H

#include <cstdint>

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

// Decomposes the m x n array a (m >= n >= 1, row stride lda, overwritten):
// n singular values into w, n left vectors of m values as rows of ut, n
// right vectors of n values as rows of vt. scratch holds n + m doubles.
void fptz_svd_core(double *a, int32_t lda, int32_t m, int32_t n, double *w, double *ut,
                   int32_t ldut, double *vt, int32_t ldvt, double *scratch);

// x (n rows of m values, stride ldx) = sum over the kept i of
// v_i * u_i^T / w_i, over the min(m, n) values in w. scratch holds m doubles
// for each of those values.
void fptz_svd_backsub_core(int32_t m, int32_t n, const double *w, const double *ut, int32_t ldut,
                           const double *vt, int32_t ldvt, double *x, int32_t ldx, double *scratch);

// Row i of y (stride dy) gains a[i] times row i of x (stride dx; dx = 0
// reuses one vector), for i < count, over len elements.
void fptz_axpy_rows(int32_t count, int32_t len, const double *x, int32_t dx, const double *a,
                    double *y, int32_t dy);

// out[k] = sum over i < count of a[i] times element k of row i of x
// (stride dx), for k < len, each sum in row order from +0.
void fptz_column_dots(int32_t count, int32_t len, const double *x, int32_t dx, const double *a,
                      double *out);

// For rows i = 1..count-1 of y (stride step): s = h * (x . row), the element
// just before the row becomes s * x[-1], and the row gains s * x.
void fptz_reflect_rows(int32_t count, int32_t len, const double *x, int32_t step, double *y,
                       double h);

// The chain of rotations t = 0..count-1, each on rows t and t+1 of rows
// (stride ld, len values): the pairs (a, b) become (a c + b s, b c - a s)
// with c = cs[2t], s = cs[2t+1], as rotating one pair of rows at a time.
void fptz_rotate_chain(int32_t len, double *rows, int32_t ld, int32_t count, const double *cs);

#endif
