// The inner loops of the decomposition and the back-substitution, as a
// table with one entry per loop. Every entry of every table gives the same
// bits: lanes are independent elements, each getting the operations of the
// scalar code in the same order. The pair table (SSE2, or plain doubles) is
// always there; a four-lane AVX table is added on x86 with gcc or clang
// unless FPTZ_NO_AVX is defined, and used where the processor has AVX.
#ifndef FPTZ_KERNELS_H
#define FPTZ_KERNELS_H

#include <cstdint>

#if !defined(FPTZ_NO_AVX) && !defined(FPTZ_NO_SSE2) && \
    (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FPTZ_AVX_PATH 1
#endif

struct FPTZ_KERNELS {
    // For rows i = 1..count-1 of y (stride step): s = h * (x . row), the
    // element just before the row becomes s * x[-1], and the row gains s * x.
    void (*reflect_rows)(int32_t count, int32_t len, const double *x, int32_t step, double *y,
                         double h);
    // For rows r < count of rows (stride ld): t = (x . row) * h over len
    // values, the dot product in index order from +0, and the row gains
    // x * t. The left reflection on a matrix held by columns.
    void (*reflect_long_rows)(int32_t count, int32_t len, const double *x, int32_t ld, double *rows,
                              double h);
    // For columns c = 1..count-1 of block (len rows, stride ld): s = h *
    // (x . column) down the rows in order from +0, the element in the row
    // above the block becomes s * x[-1], and the column gains s * x. The
    // first row's updated values go to first[c - 1] and *abs_sum gains
    // their absolute values in column order. The right reflection on a
    // matrix held by columns, handing on the next column.
    void (*reflect_columns_collect)(int32_t count, int32_t len, const double *x, int32_t ld,
                                    double *block, double h, double *first, double *abs_sum);
    // The chain of rotations t = 0..count-1, each on rows t and t+1 of rows
    // (stride ld, len values): the pairs (a, b) become (a c + b s, b c - a s)
    // with c = cs[2t], s = cs[2t+1], as rotating one pair of rows at a time.
    void (*rotate_chain)(int32_t len, double *rows, int32_t ld, int32_t count, const double *cs);
    // x (n rows of m values, stride ldx) = sum over the kept i of
    // v_i * u_i^T / w_i, over the min(m, n) values in w. scratch holds m
    // doubles for each of those values.
    void (*backsub)(int32_t m, int32_t n, const double *w, const double *ut, int32_t ldut,
                    const double *vt, int32_t ldvt, double *x, int32_t ldx, double *scratch);
};

// Two lanes: SSE2, or plain doubles where the target has no SSE2 or
// FPTZ_NO_SSE2 is defined.
const FPTZ_KERNELS *fptz_kernels_pairs();

// Four AVX lanes; null when the build has no AVX path or the processor (and
// its operating system) cannot run AVX code.
const FPTZ_KERNELS *fptz_kernels_avx();

// The widest table this processor runs.
const FPTZ_KERNELS *fptz_kernels_for_this_cpu();

#endif
