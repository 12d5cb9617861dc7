// Inner loops shared by the decomposition and the back-substitution. Every
// sum runs in plain index order, whatever the loop order around it, so the
// results are the same on every build; pairs of independent elements go
// through SSE2 together where the target has it (see fptz_pair.h).
#include <cstddef>
#include <cstdint>

#include "linalg/fptz_pair.h"
#include "linalg/fptz_svd.h"

using fptz::add;
using fptz::gather2;
using fptz::load2;
using fptz::mul;
using fptz::Pair;
using fptz::splat;
using fptz::store2;
using fptz::sub;

namespace {

double *row_at(double *base, int32_t i, int32_t stride) {
    return base + static_cast<ptrdiff_t>(i) * stride;
}

// y[j] = y[j] + s * x[j] for j < len.
inline void axpy(int32_t len, double s, const double *x, double *y) {
    const Pair sp = splat(s);
    int32_t j = 0;
    for (; j + 2 <= len; j += 2) store2(y + j, add(load2(y + j), mul(sp, load2(x + j))));
    if (j < len) y[j] = y[j] + s * x[j];
}

// out[k] = sum over i < count of a[i] * x_i[k], for the P pairs of columns
// (and one more column when Odd) from x on; the running sums stay in
// registers instead of going to memory on every row.
template <int P, bool Odd>
void column_dots_block(int32_t count, const double *x, int32_t dx, const double *a, double *out) {
    Pair acc[P > 0 ? P : 1];
    for (int p = 0; p < P; ++p) acc[p] = splat(0.0);
    double last = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double *xi = x + static_cast<ptrdiff_t>(i) * dx;
        const double s = a[i];
        const Pair sp = splat(s);
        for (int p = 0; p < P; ++p) acc[p] = add(acc[p], mul(sp, load2(xi + 2 * p)));
        if (Odd) last = last + s * xi[2 * P];
    }
    for (int p = 0; p < P; ++p) store2(out + 2 * p, acc[p]);
    if (Odd) out[2 * P] = last;
}

// The dot products of rows first..first+2P-1 of y with x, two rows to a
// pair, every row's sum in index order.
template <int P>
void row_dots(int32_t len, const double *x, double *const *rows, double *dots) {
    Pair acc[P];
    for (int p = 0; p < P; ++p) acc[p] = splat(0.0);
    for (int32_t j = 0; j < len; ++j) {
        const Pair xj = splat(x[j]);
        for (int p = 0; p < P; ++p) {
            acc[p] = add(acc[p], mul(xj, gather2(rows[2 * p] + j, rows[2 * p + 1] + j)));
        }
    }
    for (int p = 0; p < P; ++p) {
        dots[2 * p] = fptz::lo(acc[p]);
        dots[2 * p + 1] = fptz::hi(acc[p]);
    }
}

}  // namespace

void fptz_axpy_rows(int32_t count, int32_t len, const double *x, int32_t dx, const double *a,
                    double *y, int32_t dy) {
    for (int32_t i = 0; i < count; ++i) {
        axpy(len, a[i], x + static_cast<ptrdiff_t>(i) * dx, y + static_cast<ptrdiff_t>(i) * dy);
    }
}

void fptz_column_dots(int32_t count, int32_t len, const double *x, int32_t dx, const double *a,
                      double *out) {
    // Eight columns at a time: sixteen registers hold their sums on x86-64.
    int32_t k = 0;
    for (; k + 8 <= len; k += 8) column_dots_block<4, false>(count, x + k, dx, a, out + k);
    switch (len - k) {
        case 1:
            column_dots_block<0, true>(count, x + k, dx, a, out + k);
            break;
        case 2:
            column_dots_block<1, false>(count, x + k, dx, a, out + k);
            break;
        case 3:
            column_dots_block<1, true>(count, x + k, dx, a, out + k);
            break;
        case 4:
            column_dots_block<2, false>(count, x + k, dx, a, out + k);
            break;
        case 5:
            column_dots_block<2, true>(count, x + k, dx, a, out + k);
            break;
        case 6:
            column_dots_block<3, false>(count, x + k, dx, a, out + k);
            break;
        case 7:
            column_dots_block<3, true>(count, x + k, dx, a, out + k);
            break;
        default:
            break;
    }
}

void fptz_reflect_rows(int32_t count, int32_t len, const double *x, int32_t step, double *y,
                       double h) {
    // Row 0 is the one the reflector was built from; it is left alone, and
    // no row overlaps another, so the rows may be taken in any grouping:
    // up to eight at once, their dot products side by side.
    int32_t i = 1;
    while (i < count) {
        double *rows[8];
        double dots[8];
        const int32_t left = count - i;
        const int32_t group = left >= 8 ? 8 : left >= 2 ? (left & ~1) : 1;
        for (int32_t r = 0; r < group; ++r) rows[r] = row_at(y, i + r, step);
        switch (group) {
            case 8:
                row_dots<4>(len, x, rows, dots);
                break;
            case 6:
                row_dots<3>(len, x, rows, dots);
                break;
            case 4:
                row_dots<2>(len, x, rows, dots);
                break;
            case 2:
                row_dots<1>(len, x, rows, dots);
                break;
            default: {
                double dot = 0.0;
                for (int32_t j = 0; j < len; ++j) dot = dot + x[j] * rows[0][j];
                dots[0] = dot;
                break;
            }
        }
        for (int32_t r = 0; r < group; ++r) {
            const double s = h * dots[r];
            rows[r][-1] = s * x[-1];
            axpy(len, s, x, rows[r]);
        }
        i += group;
    }
}

void fptz_rotate_chain(int32_t len, double *rows, int32_t ld, int32_t count, const double *cs) {
    // Four columns at a time: the row carried from one rotation to the next
    // stays in registers.
    int32_t j = 0;
    for (; j + 4 <= len; j += 4) {
        double *p = rows + j;
        Pair a0 = load2(p);
        Pair a1 = load2(p + 2);
        for (int32_t t = 0; t < count; ++t) {
            double *q = p + ld;
            const Pair c = splat(cs[2 * t]);
            const Pair s = splat(cs[2 * t + 1]);
            const Pair b0 = load2(q);
            const Pair b1 = load2(q + 2);
            store2(p, add(mul(a0, c), mul(b0, s)));
            store2(p + 2, add(mul(a1, c), mul(b1, s)));
            a0 = sub(mul(b0, c), mul(a0, s));
            a1 = sub(mul(b1, c), mul(a1, s));
            p = q;
        }
        store2(p, a0);
        store2(p + 2, a1);
    }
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
