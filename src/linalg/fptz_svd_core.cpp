// Golub-Reinsch decomposition of a tall array: Householder reduction to
// upper bidiagonal form, then implicitly shifted QR sweeps with Givens
// rotations, then a sort of the values, largest first.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "linalg/fptz_svd.h"

namespace {

const double kEpsilon = 2.220446049250313e-16;
const int32_t kMaxSweeps = 30;
// Rotations of one sweep collected before they are applied.
const int32_t kChainLength = 16;

// sqrt(a^2 + b^2) without overflow or underflow of the squares.
double hypot_safe(double a, double b) {
    const double aa = std::fabs(a);
    const double bb = std::fabs(b);
    if (aa > bb) {
        const double r = bb / aa;
        return aa * std::sqrt(1.0 + r * r);
    }
    if (bb != 0.0) {
        const double r = aa / bb;
        return bb * std::sqrt(1.0 + r * r);
    }
    return aa;
}

// Pairs (a, b) of rows p and q become (a c + b s, b c - a s).
void rotate_rows(int32_t len, double *p, double *q, double c, double s) {
    for (int32_t j = 0; j < len; ++j) {
        const double a = p[j];
        const double b = q[j];
        p[j] = a * c + b * s;
        q[j] = b * c - a * s;
    }
}

void swap_rows(int32_t len, double *p, double *q) {
    for (int32_t j = 0; j < len; ++j) {
        const double t = p[j];
        p[j] = q[j];
        q[j] = t;
    }
}

double *row_at(double *base, int32_t row, int32_t stride) {
    return base + static_cast<ptrdiff_t>(row) * stride;
}

// A chain of rotations of the left factor still to be applied, a stretch
// of columns at a time. The next sweep's recurrence mostly waits on
// divisions and square roots; applying the previous chain in between fills
// that time. Each element still gets the chains in their order.
struct PendingChain {
    const FPTZ_KERNELS *kern;
    double *ut;
    int32_t ldut;
    int32_t m;
    double cs[2 * kChainLength];
    int32_t count;
    int32_t top;
    int32_t done;  // columns already rotated; m when nothing is pending

    void advance(int32_t cols) {
        const int32_t left = m - done;
        if (left <= 0) return;
        const int32_t take = cols < left ? cols : left;
        kern->rotate_chain(take, row_at(ut, top, ldut) + done, ldut, count, cs);
        done += take;
    }
    void finish() { advance(m); }
    // The chain on rows chain_top.. becomes the pending one, after what was.
    void replace(const double *chain, int32_t chained, int32_t chain_top) {
        finish();
        for (int32_t t = 0; t < 2 * chained; ++t) cs[t] = chain[t];
        count = chained;
        top = chain_top;
        done = 0;
    }
};

// Scales the len values of hv (already copied in, their absolute sum being
// `scale`) by 1/scale and turns them into a Householder vector. Returns h
// (= -2 / (hv . hv)) and the new diagonal value g * scale in *out.
double householder(double *hv, int32_t len, double scale, double *out) {
    const double inv = 1.0 / scale;
    double s = 0.0;
    for (int32_t i = 0; i < len; ++i) {
        const double t = hv[i] * inv;
        hv[i] = t;
        s = s + t * t;
    }
    double g = std::sqrt(s);
    const double f = hv[0];
    if (f >= 0.0) g = -g;
    hv[0] = f - g;
    *out = g * scale;
    return 1.0 / (f * g - s);
}

// Rebuilds rows i..rows-1 of a factor from the reflector stored in row i
// (from column i on, len values) and the rows below it, which already hold
// the product of the later reflections. h = 0 stands for no reflection.
void accumulate_step(const FPTZ_KERNELS *kern, double *hv, int32_t rows_below, int32_t len,
                     int32_t ld, double h) {
    if (h != 0.0) {
        kern->reflect_rows(rows_below, len - 1, hv + 1, ld, hv + 1, h);
        const double s = hv[0] * h;
        for (int32_t k = 0; k < len; ++k) hv[k] = hv[k] * s;
        hv[0] = hv[0] + 1.0;
    } else {
        for (int32_t k = 1; k < len; ++k) hv[k] = 0.0;
        for (int32_t k = 1; k < rows_below; ++k) hv[static_cast<ptrdiff_t>(k) * ld] = 0.0;
        hv[0] = 1.0;
    }
}

}  // namespace

void fptz_svd_core(const FPTZ_KERNELS *kern, double *at, int32_t ldat, int32_t m, int32_t n,
                   double *w, double *ut, int32_t ldut, double *vt, int32_t ldvt, double *scratch) {
    double *e = scratch;  // superdiagonal; e[0] stays 0

    std::memset(w, 0, static_cast<size_t>(n) * sizeof(double));
    std::memset(e, 0, static_cast<size_t>(n) * sizeof(double));

    // Bidiagonalisation. Each reflector is kept where its factor will be
    // accumulated (row j of ut, row j+1 of vt) with its h just before it,
    // so no storage beyond ut, vt, w and scratch is needed. The array is
    // held by columns, so both reflections run along its long rows.
    double h_first_left = 0.0;
    // Whether the right reflection of the previous step already copied this
    // column into its row of ut and summed its absolute values.
    bool column_ready = false;
    double ready_scale = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t col_len = m - j;    // rows j..m-1
        const int32_t cols_rest = n - j;  // columns j..n-1
        double *column = row_at(at, j, ldat) + j;

        // Left reflection on column j.
        double *hv = row_at(ut, j, ldut) + j;
        double scale = 0.0;
        double h = 0.0;
        if (column_ready) {
            scale = ready_scale;
        } else {
            for (int32_t i = 0; i < col_len; ++i) {
                const double t = column[i];
                hv[i] = t;
                scale = scale + std::fabs(t);
            }
        }
        column_ready = false;
        if (scale != 0.0) {
            h = householder(hv, col_len, scale, &w[j]);
            kern->reflect_long_rows(cols_rest - 1, col_len, hv, ldat, column + ldat, h);
        }
        if (j == 0) {
            h_first_left = h;  // row 0 of ut has no room before its vector
        } else {
            hv[-1] = h;
        }

        if (cols_rest == 1) break;  // no columns right of the last diagonal

        // Right reflection on row j, columns j+1..n-1: the block from
        // column j+1 on, one of the array's columns to a row of the block.
        const int32_t row_len = cols_rest - 1;
        double *block = column + ldat;
        double *hr = row_at(vt, j + 1, ldvt) + j + 1;
        scale = 0.0;
        h = 0.0;
        for (int32_t i = 0; i < row_len; ++i) {
            const double t = block[static_cast<ptrdiff_t>(i) * ldat];
            hr[i] = t;
            scale = scale + std::fabs(t);
        }
        if (scale != 0.0) {
            h = householder(hr, row_len, scale, &e[j + 1]);
            // With x[-1] = 0 the kernel also clears column j below the
            // diagonal, which the left reflection left in place.
            hr[-1] = 0.0;
            // The first row of the block is the next column below its
            // diagonal, final once reflected: taken on the way.
            double *next = row_at(ut, j + 1, ldut) + j + 1;
            ready_scale = 0.0;
            kern->reflect_columns_collect(col_len, row_len, hr, ldat, block, h, next, &ready_scale);
            column_ready = true;
        }
        hr[-1] = h;
    }

    // Accumulate the factors backwards, last reflection first.
    for (int32_t i = n - 1; i >= 0; --i) {
        double *hv = row_at(ut, i, ldut) + i;
        const double h = (i == 0) ? h_first_left : hv[-1];
        accumulate_step(kern, hv, n - i, m - i, ldut, h);
    }
    for (int32_t i = n - 1; i >= 0; --i) {
        double *hv = row_at(vt, i, ldvt) + i;
        // Right reflections start at column 1: row 0 of V is the unit vector.
        const double h = (i == 0) ? 0.0 : hv[-1];
        accumulate_step(kern, hv, n - i, n - i, ldvt, h);
    }

    double norm = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = std::fabs(w[i]) + std::fabs(e[i]);
        if (norm < t) norm = t;
    }
    const double thr = kEpsilon * norm;

    // Diagonalisation of the bidiagonal form, bottom value first.
    PendingChain pending{kern, ut, ldut, m, {}, 0, 0, m};
    bool capped = false;
    for (int32_t k = n - 1; k >= 0 && !capped; --k) {
        int32_t sweeps = 0;
        double z = 0.0;
        for (;;) {
            // Split test: find the top l of the unreduced block ending at k.
            int32_t l = k;
            bool cancel = false;
            for (; l > 0; --l) {
                if (std::fabs(e[l]) <= thr) break;
                if (std::fabs(w[l - 1]) <= thr) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // w[l-1] is negligible: chase e[l] out with rotations from the left.
                double c = 0.0;
                double s = 1.0;
                for (int32_t i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (thr + std::fabs(f) == thr) break;
                    const double g = w[i];
                    const double h = hypot_safe(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    pending.finish();
                    rotate_rows(m, row_at(ut, l - 1, ldut), row_at(ut, i, ldut), c, s);
                }
            }

            z = w[k];
            if (l == k) break;
            if (sweeps == kMaxSweeps) {
                // Not converged: stop altogether and sort what there is.
                capped = true;
                break;
            }
            ++sweeps;

            // The shift, and then each step, takes its share of the pending
            // chain's columns.
            const int32_t shares = k - l + 1;
            const int32_t share = ((m + shares - 1) / shares + 7) / 8 * 8;

            // Shift from the trailing 2 x 2 block.
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = 0.5 * (((g + z) / h) * ((g - z) / y) + y / h - h / y);
            g = hypot_safe(f, 1.0);
            if (f < 0.0) g = -g;
            f = x - (z / x) * z + (h / x) * (y / (f + g) - h);
            pending.advance(share);

            // Implicit QR sweep over l..k. The rotations of the left factor
            // form a chain down its rows; they are collected and applied
            // together, a few columns at a time, during the next sweep.
            double c = 1.0;
            double s = 1.0;
            double chain[2 * kChainLength];
            int32_t chained = 0;
            int32_t chain_top = l;
            for (int32_t i = l + 1; i <= k; ++i) {
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypot_safe(f, h);
                e[i - 1] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                rotate_rows(n, row_at(vt, i - 1, ldvt), row_at(vt, i, ldvt), c, s);
                z = hypot_safe(f, h);
                w[i - 1] = z;
                // With z = 0 any rotation will do; keep the previous one.
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                if (chained == kChainLength) {
                    pending.replace(chain, chained, chain_top);
                    chain_top += chained;
                    chained = 0;
                }
                chain[2 * chained] = c;
                chain[2 * chained + 1] = s;
                ++chained;
                pending.advance(share);
            }
            pending.replace(chain, chained, chain_top);
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }

        if (!capped && z < 0.0) {
            w[k] = -z;
            double *vk = row_at(vt, k, ldvt);
            for (int32_t j = 0; j < n; ++j) vk[j] = -vk[j];
        }
    }

    pending.finish();

    // Selection sort, largest first; the first of equal values stays first.
    for (int32_t i = 0; i < n; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j < n; ++j) {
            if (w[best] < w[j]) best = j;
        }
        if (best == i) continue;
        const double t = w[i];
        w[i] = w[best];
        w[best] = t;
        swap_rows(n, row_at(vt, i, ldvt), row_at(vt, best, ldvt));
        swap_rows(m, row_at(ut, i, ldut), row_at(ut, best, ldut));
    }
}
