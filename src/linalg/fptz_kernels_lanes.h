// The kernels of fptz_kernels.h written once over a lane type V (fptz::Pair
// or fptz::Quad): V::kLanes independent elements side by side, each given
// the scalar code's operations in its order, so every V gives the same
// bits. Included by the file that builds each table, with
// FPTZ_LANES_TARGET defined as the target attribute that V needs (empty for
// pairs); each V is used by one file only, so no instantiation is compiled
// twice for different targets.
#ifndef FPTZ_KERNELS_LANES_H
#define FPTZ_KERNELS_LANES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "linalg/fptz_pair.h"

#ifndef FPTZ_LANES_TARGET
#error "define FPTZ_LANES_TARGET before including fptz_kernels_lanes.h"
#endif

// The helpers below are the loop bodies of the kernels; a call per row
// would cost more than the row.
#if defined(__GNUC__) || defined(__clang__)
#define FPTZ_LANES_INLINE __attribute__((always_inline)) inline
#else
#define FPTZ_LANES_INLINE inline
#endif

namespace fptz {
namespace lanes {

// y[j] = y[j] + s * x[j] for j < len.
template <class V>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void axpy(int32_t len, double s, const double *x, double *y) {
    constexpr int W = V::kLanes;
    const V sv = V::splat(s);
    int32_t j = 0;
    for (; j + W <= len; j += W) (V::load(y + j) + sv * V::load(x + j)).store(y + j);
    if constexpr (W > 2) {
        if (j + 2 <= len) {
            (Pair::load(y + j) + Pair::splat(s) * Pair::load(x + j)).store(y + j);
            j += 2;
        }
    }
    for (; j < len; ++j) y[j] = y[j] + s * x[j];
}

template <class V>
FPTZ_LANES_TARGET void axpy_rows(int32_t count, int32_t len, const double *x, int32_t dx,
                                 const double *a, double *y, int32_t dy) {
    for (int32_t i = 0; i < count; ++i) {
        axpy<V>(len, a[i], x + static_cast<ptrdiff_t>(i) * dx, y + static_cast<ptrdiff_t>(i) * dy);
    }
}

// out[k] = sum over i < count of a[i] * x_i[k] for P vectors of columns
// and R single columns after them; the running sums stay in registers
// instead of going to memory on every row.
template <class V, int P, int R>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void column_dots_block(int32_t count, const double *x,
                                                           int32_t dx, const double *a,
                                                           double *out) {
    constexpr int W = V::kLanes;
    V acc[std::max(P, 1)];
    double single[std::max(R, 1)];
    for (int p = 0; p < P; ++p) acc[p] = V::splat(0.0);
    for (int r = 0; r < R; ++r) single[r] = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double *xi = x + static_cast<ptrdiff_t>(i) * dx;
        const double s = a[i];
        const V sv = V::splat(s);
        for (int p = 0; p < P; ++p) acc[p] = acc[p] + sv * V::load(xi + W * p);
        for (int r = 0; r < R; ++r) single[r] = single[r] + s * xi[W * P + r];
    }
    for (int p = 0; p < P; ++p) acc[p].store(out + W * p);
    for (int r = 0; r < R; ++r) out[W * P + r] = single[r];
}

// The last len < N columns, N counting down to the block that fits.
template <class V, int N>
FPTZ_LANES_TARGET void column_dots_rest(int32_t len, int32_t count, const double *x, int32_t dx,
                                        const double *a, double *out) {
    if constexpr (N > 0) {
        if (len == N) {
            column_dots_block<V, N / V::kLanes, N % V::kLanes>(count, x, dx, a, out);
        } else {
            column_dots_rest<V, N - 1>(len, count, x, dx, a, out);
        }
    }
}

template <class V>
FPTZ_LANES_TARGET void column_dots(int32_t count, int32_t len, const double *x, int32_t dx,
                                   const double *a, double *out) {
    // Four vectors of columns at a time, then what is left in one block.
    constexpr int kBlock = 4 * V::kLanes;
    int32_t k = 0;
    for (; k + kBlock <= len; k += kBlock) column_dots_block<V, 4, 0>(count, x + k, dx, a, out + k);
    column_dots_rest<V, kBlock - 1>(len - k, count, x + k, dx, a, out + k);
}

// The dot products of x with P * kLanes rows, one row to a lane, each sum
// in index order from +0: blocks of kLanes elements are loaded row-wise
// and transposed, the tail gathered.
template <class V, int P>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void row_dots(int32_t len, const double *x,
                                                  const double *const *rows, double *dots) {
    constexpr int W = V::kLanes;
    V acc[P];
    for (int p = 0; p < P; ++p) acc[p] = V::splat(0.0);
    int32_t j = 0;
    for (; j + W <= len; j += W) {
        V xq[W];
        for (int q = 0; q < W; ++q) xq[q] = V::splat(x[j + q]);
        for (int p = 0; p < P; ++p) {
            V col[W];
            V::transpose(rows + W * p, j, col);
            for (int q = 0; q < W; ++q) acc[p] = acc[p] + xq[q] * col[q];
        }
    }
    for (; j < len; ++j) {
        const V xj = V::splat(x[j]);
        for (int p = 0; p < P; ++p) acc[p] = acc[p] + xj * V::gather(rows + W * p, j);
    }
    for (int p = 0; p < P; ++p) acc[p].store(dots + W * p);
}

// row_dots over P vectors of rows, P counting down to `vectors`.
template <class V, int P>
FPTZ_LANES_TARGET void row_dots_upto(int32_t vectors, int32_t len, const double *x,
                                     const double *const *rows, double *dots) {
    if constexpr (P > 0) {
        if (vectors == P) {
            row_dots<V, P>(len, x, rows, dots);
        } else {
            row_dots_upto<V, P - 1>(vectors, len, x, rows, dots);
        }
    }
}

// With Collect, the first element of each updated row i also goes to
// first[i - 1] and its absolute value is summed into *abs_sum, in row order.
template <class V, bool Collect>
FPTZ_LANES_TARGET void reflect_rows_impl(int32_t count, int32_t len, const double *x, int32_t step,
                                         double *y, double h, double *first, double *abs_sum) {
    // Row 0 is the one the reflector was built from; it is left alone, and
    // no row overlaps another, so the rows may be taken in any grouping:
    // up to eight at once, their dot products side by side. A last group
    // short of whole vectors repeats its last row in the spare lanes, whose
    // sums are not used.
    constexpr int W = V::kLanes;
    constexpr int kGroup = 8;
    static_assert(kGroup % W == 0, "a group is whole vectors");
    double sum = Collect ? *abs_sum : 0.0;
    int32_t i = 1;
    while (i < count) {
        double *rows[kGroup];
        double dots[kGroup];
        const int32_t left = count - i;
        const int32_t group = left >= kGroup ? kGroup : left;
        for (int32_t r = 0; r < group; ++r) rows[r] = y + static_cast<ptrdiff_t>(i + r) * step;
        const int32_t vectors = (group + W - 1) / W;
        for (int32_t r = group; r < vectors * W; ++r) rows[r] = rows[group - 1];
        row_dots_upto<V, kGroup / W>(vectors, len, x, rows, dots);
        for (int32_t r = 0; r < group; ++r) {
            const double s = h * dots[r];
            rows[r][-1] = s * x[-1];
            axpy<V>(len, s, x, rows[r]);
            if (Collect) {
                const double t = rows[r][0];
                first[i + r - 1] = t;
                sum = sum + std::fabs(t);
            }
        }
        i += group;
    }
    if (Collect) *abs_sum = sum;
}

template <class V>
FPTZ_LANES_TARGET void reflect_rows(int32_t count, int32_t len, const double *x, int32_t step,
                                    double *y, double h) {
    reflect_rows_impl<V, false>(count, len, x, step, y, h, nullptr, nullptr);
}

template <class V>
FPTZ_LANES_TARGET void reflect_rows_collect(int32_t count, int32_t len, const double *x,
                                            int32_t step, double *y, double h, double *first,
                                            double *abs_sum) {
    reflect_rows_impl<V, true>(count, len, x, step, y, h, first, abs_sum);
}

// The chain of rotations on B vectors of columns from p on; the row carried
// from one rotation to the next stays in registers.
template <class V, int B>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void rotate_block(double *p, int32_t ld, int32_t count,
                                                      const double *cs) {
    constexpr int W = V::kLanes;
    V a[B];
    for (int b = 0; b < B; ++b) a[b] = V::load(p + W * b);
    for (int32_t t = 0; t < count; ++t) {
        double *q = p + ld;
        const V c = V::splat(cs[2 * t]);
        const V s = V::splat(cs[2 * t + 1]);
        for (int b = 0; b < B; ++b) {
            const V bq = V::load(q + W * b);
            (a[b] * c + bq * s).store(p + W * b);
            a[b] = bq * c - a[b] * s;
        }
        p = q;
    }
    for (int b = 0; b < B; ++b) a[b].store(p + W * b);
}

template <class V>
FPTZ_LANES_TARGET void rotate_chain(int32_t len, double *rows, int32_t ld, int32_t count,
                                    const double *cs) {
    // Four vectors of columns at a time keep the multipliers busy while each
    // column waits on its own rotation before the next.
    constexpr int W = V::kLanes;
    int32_t j = 0;
    for (; j + 4 * W <= len; j += 4 * W) rotate_block<V, 4>(rows + j, ld, count, cs);
    for (; j + W <= len; j += W) rotate_block<V, 1>(rows + j, ld, count, cs);
    for (; j < len; ++j) {
        double *p = rows + j;
        double a = *p;
        for (int32_t t = 0; t < count; ++t) {
            double *q = p + ld;
            const double c = cs[2 * t];
            const double s = cs[2 * t + 1];
            const double b = *q;
            *p = a * c + b * s;
            a = b * c - a * s;
            p = q;
        }
        *p = a;
    }
}

// Columns j..j+P*kLanes-1 of row k of x: the sum over the kept values, in
// their order, of vt[i][k] times the scaled row i, from +0; the sums stay
// in registers instead of going through x once per value.
template <class V, int P>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void backsub_columns(int32_t m, int32_t nm, const double *w,
                                                         double thr, const double *vt, int32_t ldvt,
                                                         int32_t k, const double *scaled, int32_t j,
                                                         double *xk) {
    constexpr int W = V::kLanes;
    V acc[P];
    for (int p = 0; p < P; ++p) acc[p] = V::splat(0.0);
    int32_t t = 0;
    for (int32_t i = 0; i < nm; ++i) {
        if (!(w[i] > thr)) continue;
        const V a = V::splat(vt[static_cast<ptrdiff_t>(i) * ldvt + k]);
        const double *row = scaled + static_cast<ptrdiff_t>(t) * m + j;
        for (int p = 0; p < P; ++p) acc[p] = acc[p] + a * V::load(row + W * p);
        ++t;
    }
    for (int p = 0; p < P; ++p) acc[p].store(xk + j + W * p);
}

template <class V>
FPTZ_LANES_TARGET void backsub(int32_t m, int32_t n, const double *w, const double *ut,
                               int32_t ldut, const double *vt, int32_t ldvt, double *x, int32_t ldx,
                               double *scratch) {
    constexpr int W = V::kLanes;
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
        const V rv = V::splat(r);
        const double *ui = ut + static_cast<ptrdiff_t>(i) * ldut;
        double *row = scratch + static_cast<ptrdiff_t>(kept) * m;
        int32_t j = 0;
        for (; j + W <= m; j += W) (V::load(ui + j) * rv).store(row + j);
        for (; j < m; ++j) row[j] = ui[j] * r;
        ++kept;
    }

    for (int32_t k = 0; k < n; ++k) {
        double *xk = x + static_cast<ptrdiff_t>(k) * ldx;
        int32_t j = 0;
        for (; j + 4 * W <= m; j += 4 * W) {
            backsub_columns<V, 4>(m, nm, w, thr, vt, ldvt, k, scratch, j, xk);
        }
        for (; j + W <= m; j += W)
            backsub_columns<V, 1>(m, nm, w, thr, vt, ldvt, k, scratch, j, xk);
        for (; j < m; ++j) {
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

// The table of the kernels over V.
template <class V>
constexpr FPTZ_KERNELS table() {
    return FPTZ_KERNELS{&axpy_rows<V>,    &column_dots<V>,
                        &reflect_rows<V>, &reflect_rows_collect<V>,
                        &rotate_chain<V>, &backsub<V>};
}

}  // namespace lanes
}  // namespace fptz

#endif
