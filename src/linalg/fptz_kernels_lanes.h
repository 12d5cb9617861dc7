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

template <class V>
FPTZ_LANES_TARGET void reflect_rows(int32_t count, int32_t len, const double *x, int32_t step,
                                    double *y, double h) {
    // Row 0 is the one the reflector was built from; it is left alone, and
    // no row overlaps another, so the rows may be taken in any grouping:
    // up to eight at once, their dot products side by side. A last group
    // short of whole vectors repeats its last row in the spare lanes, whose
    // sums are not used.
    constexpr int W = V::kLanes;
    constexpr int kGroup = 8;
    static_assert(kGroup % W == 0, "a group is whole vectors");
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
        }
        i += group;
    }
}

// y[j] = y[j] + x[j] * s for j < len: axpy with the product's operands
// in the other order, as the left reflection has them.
template <class V>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void axpy_by(int32_t len, const double *x, double s,
                                                 double *y) {
    constexpr int W = V::kLanes;
    const V sv = V::splat(s);
    int32_t j = 0;
    for (; j + W <= len; j += W) (V::load(y + j) + V::load(x + j) * sv).store(y + j);
    if constexpr (W > 2) {
        if (j + 2 <= len) {
            (Pair::load(y + j) + Pair::load(x + j) * Pair::splat(s)).store(y + j);
            j += 2;
        }
    }
    for (; j < len; ++j) y[j] = y[j] + x[j] * s;
}

template <class V>
FPTZ_LANES_TARGET void reflect_long_rows(int32_t count, int32_t len, const double *x, int32_t ld,
                                         double *rows, double h) {
    // Rows are independent: up to eight at once, their dot products side
    // by side, spare lanes of a short last group repeating its last row.
    constexpr int W = V::kLanes;
    constexpr int kGroup = 8;
    int32_t i = 0;
    while (i < count) {
        double *group_rows[kGroup];
        double dots[kGroup];
        const int32_t left = count - i;
        const int32_t group = left >= kGroup ? kGroup : left;
        for (int32_t r = 0; r < group; ++r) {
            group_rows[r] = rows + static_cast<ptrdiff_t>(i + r) * ld;
        }
        const int32_t vectors = (group + W - 1) / W;
        for (int32_t r = group; r < vectors * W; ++r) group_rows[r] = group_rows[group - 1];
        row_dots_upto<V, kGroup / W>(vectors, len, x, group_rows, dots);
        for (int32_t r = 0; r < group; ++r) axpy_by<V>(len, x, dots[r] * h, group_rows[r]);
        i += group;
    }
}

// B vectors of columns of the block at p (len rows, stride ld), one column
// to a lane: each column's dot product with x down the rows in order, the
// row above set to s * x[-1], the rows gaining s * x.
template <class V, int B>
FPTZ_LANES_TARGET FPTZ_LANES_INLINE void reflect_column_block(int32_t len, const double *x,
                                                              int32_t ld, double *p, double h) {
    constexpr int W = V::kLanes;
    V acc[B];
    for (int b = 0; b < B; ++b) acc[b] = V::splat(0.0);
    for (int32_t k = 0; k < len; ++k) {
        const double *row = p + static_cast<ptrdiff_t>(k) * ld;
        const V xk = V::splat(x[k]);
        for (int b = 0; b < B; ++b) acc[b] = acc[b] + xk * V::load(row + W * b);
    }
    const V hv = V::splat(h);
    const V above = V::splat(x[-1]);
    V s[B];
    for (int b = 0; b < B; ++b) {
        s[b] = hv * acc[b];
        (s[b] * above).store(p - ld + W * b);
    }
    for (int32_t k = 0; k < len; ++k) {
        double *row = p + static_cast<ptrdiff_t>(k) * ld;
        const V xk = V::splat(x[k]);
        for (int b = 0; b < B; ++b) (V::load(row + W * b) + s[b] * xk).store(row + W * b);
    }
}

template <class V>
FPTZ_LANES_TARGET void reflect_columns_collect(int32_t count, int32_t len, const double *x,
                                               int32_t ld, double *block, double h, double *first,
                                               double *abs_sum) {
    // Column 0 is the one the reflector was built from and is left alone.
    // The columns are independent; the sum over the first row's values
    // runs in column order after each block.
    constexpr int W = V::kLanes;
    double sum = *abs_sum;
    const auto collect = [&](int32_t from, int32_t to) {
        for (int32_t q = from; q < to; ++q) {
            const double t = block[q];
            first[q - 1] = t;
            sum = sum + std::fabs(t);
        }
    };
    int32_t c = 1;
    for (; c + 2 * W <= count; c += 2 * W) {
        reflect_column_block<V, 2>(len, x, ld, block + c, h);
        collect(c, c + 2 * W);
    }
    for (; c + W <= count; c += W) {
        reflect_column_block<V, 1>(len, x, ld, block + c, h);
        collect(c, c + W);
    }
    for (; c < count; ++c) {
        double *p = block + c;
        double dot = 0.0;
        for (int32_t k = 0; k < len; ++k) dot = dot + x[k] * p[static_cast<ptrdiff_t>(k) * ld];
        const double s = h * dot;
        p[-ld] = s * x[-1];
        for (int32_t k = 0; k < len; ++k) {
            double &y = p[static_cast<ptrdiff_t>(k) * ld];
            y = y + s * x[k];
        }
        collect(c, c + 1);
    }
    *abs_sum = sum;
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
    return FPTZ_KERNELS{&reflect_rows<V>, &reflect_long_rows<V>, &reflect_columns_collect<V>,
                        &rotate_chain<V>, &backsub<V>};
}

}  // namespace lanes
}  // namespace fptz

#endif
