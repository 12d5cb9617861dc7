#include "fit_pinv.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace fptz_tool {

namespace {

const double kEpsilon = 2.220446049250313e-16;
const int32_t kMaxSweeps = 30;

void axpy_rows(int32_t count, int32_t len, const double *x, int32_t dx, const double *a, double *y,
               int32_t dy) {
    for (int32_t i = 0; i < count; ++i) {
        const double *xi = x + static_cast<ptrdiff_t>(i) * dx;
        double *yi = y + static_cast<ptrdiff_t>(i) * dy;
        const double s = a[i];
        for (int32_t j = 0; j < len; ++j) yi[j] = yi[j] + s * xi[j];
    }
}

void reflect_rows(int32_t count, int32_t len, const double *x, int32_t step, double *y, double h) {
    for (int32_t i = 1; i < count; ++i) {
        double *yi = y + static_cast<ptrdiff_t>(i) * step;
        double dot = 0.0;
        for (int32_t j = 0; j < len; ++j) dot = dot + x[j] * yi[j];
        const double s = h * dot;
        yi[-1] = s * x[-1];
        for (int32_t j = 0; j < len; ++j) yi[j] = yi[j] + s * x[j];
    }
}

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

void accumulate_step(double *hv, int32_t rows_below, int32_t len, int32_t ld, double h) {
    if (h != 0.0) {
        reflect_rows(rows_below, len - 1, hv + 1, ld, hv + 1, h);
        const double s = hv[0] * h;
        for (int32_t k = 0; k < len; ++k) hv[k] = hv[k] * s;
        hv[0] = hv[0] + 1.0;
    } else {
        for (int32_t k = 1; k < len; ++k) hv[k] = 0.0;
        for (int32_t k = 1; k < rows_below; ++k) hv[static_cast<ptrdiff_t>(k) * ld] = 0.0;
        hv[0] = 1.0;
    }
}

// The decomposition of a tall m x n array (m >= n), as the library's core.
void svd_core(double *a, int32_t lda, int32_t m, int32_t n, double *w, double *ut, int32_t ldut,
              double *vt, int32_t ldvt, double *scratch) {
    double *e = scratch;
    double *temp = scratch + n;
    std::memset(w, 0, static_cast<size_t>(n) * sizeof(double));
    std::memset(e, 0, static_cast<size_t>(n) * sizeof(double));

    double h_first_left = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t col_len = m - j;
        const int32_t cols_rest = n - j;
        double *corner = row_at(a, j, lda) + j;
        double *hv = row_at(ut, j, ldut) + j;
        double scale = 0.0;
        double h = 0.0;
        for (int32_t i = 0; i < col_len; ++i) {
            const double t = corner[static_cast<ptrdiff_t>(i) * lda];
            hv[i] = t;
            scale = scale + std::fabs(t);
        }
        if (scale != 0.0) {
            h = householder(hv, col_len, scale, &w[j]);
            std::memset(temp, 0, static_cast<size_t>(cols_rest) * sizeof(double));
            axpy_rows(col_len, cols_rest - 1, corner + 1, lda, hv, temp + 1, 0);
            for (int32_t k = 1; k < cols_rest; ++k) temp[k] = temp[k] * h;
            axpy_rows(col_len, cols_rest - 1, temp + 1, 0, hv, corner + 1, lda);
        }
        if (j == 0) {
            h_first_left = h;
        } else {
            hv[-1] = h;
        }
        if (cols_rest == 1) break;

        const int32_t row_len = cols_rest - 1;
        double *row = corner + 1;
        double *hr = row_at(vt, j + 1, ldvt) + j + 1;
        scale = 0.0;
        h = 0.0;
        for (int32_t i = 0; i < row_len; ++i) {
            const double t = row[i];
            hr[i] = t;
            scale = scale + std::fabs(t);
        }
        if (scale != 0.0) {
            h = householder(hr, row_len, scale, &e[j + 1]);
            hr[-1] = 0.0;
            reflect_rows(col_len, row_len, hr, lda, row, h);
        }
        hr[-1] = h;
    }

    for (int32_t i = n - 1; i >= 0; --i) {
        double *hv = row_at(ut, i, ldut) + i;
        const double h = (i == 0) ? h_first_left : hv[-1];
        accumulate_step(hv, n - i, m - i, ldut, h);
    }
    for (int32_t i = n - 1; i >= 0; --i) {
        double *hv = row_at(vt, i, ldvt) + i;
        const double h = (i == 0) ? 0.0 : hv[-1];
        accumulate_step(hv, n - i, n - i, ldvt, h);
    }

    double norm = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = std::fabs(w[i]) + std::fabs(e[i]);
        if (norm < t) norm = t;
    }
    const double thr = kEpsilon * norm;

    bool capped = false;
    for (int32_t k = n - 1; k >= 0 && !capped; --k) {
        int32_t sweeps = 0;
        double z = 0.0;
        for (;;) {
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
                    rotate_rows(m, row_at(ut, l - 1, ldut), row_at(ut, i, ldut), c, s);
                }
            }
            z = w[k];
            if (l == k) break;
            if (sweeps == kMaxSweeps) {
                capped = true;
                break;
            }
            ++sweeps;

            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = 0.5 * (((g + z) / h) * ((g - z) / y) + y / h - h / y);
            g = hypot_safe(f, 1.0);
            if (f < 0.0) g = -g;
            f = x - (z / x) * z + (h / x) * (y / (f + g) - h);

            double c = 1.0;
            double s = 1.0;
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
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate_rows(m, row_at(ut, i - 1, ldut), row_at(ut, i, ldut), c, s);
            }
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

// x (n rows of m values) = sum over the kept i of v_i u_i^T / w_i.
void backsub(int32_t m, int32_t n, const double *w, const double *ut, const double *vt, double *x,
             double *scratch) {
    const int32_t nm = m < n ? m : n;
    std::memset(x, 0, static_cast<size_t>(n) * static_cast<size_t>(m) * sizeof(double));
    double sum = 0.0;
    for (int32_t i = 0; i < nm; ++i) sum = sum + w[i];
    const double thr = 4.440892098500626e-16 * sum;
    for (int32_t i = 0; i < nm; ++i) {
        if (!(w[i] > thr)) continue;
        const double r = 1.0 / w[i];
        const double *ui = ut + static_cast<ptrdiff_t>(i) * m;
        for (int32_t j = 0; j < m; ++j) scratch[j] = ui[j] * r;
        axpy_rows(n, m, scratch, 0, vt + static_cast<ptrdiff_t>(i) * n, x, m);
    }
}

}  // namespace

PseudoInverse::PseudoInverse(int32_t rows, int32_t cols)
    : m_(rows),
      n_(cols),
      lo_(rows < cols ? rows : cols),
      big_(rows < cols ? cols : rows),
      copy_(static_cast<size_t>(rows) * static_cast<size_t>(cols)),
      ut_(static_cast<size_t>(lo_) * static_cast<size_t>(rows)),
      vt_(static_cast<size_t>(lo_) * static_cast<size_t>(cols)),
      w_(static_cast<size_t>(lo_)),
      scratch_(static_cast<size_t>(2 * big_ + 2)),
      pinv_(static_cast<size_t>(rows) * static_cast<size_t>(cols)) {}

void PseudoInverse::solve(const double *a, const double *b, double *x) {
    if (m_ >= n_) {
        std::memcpy(copy_.data(), a, copy_.size() * sizeof(double));
        svd_core(copy_.data(), n_, m_, n_, w_.data(), ut_.data(), m_, vt_.data(), n_,
                 scratch_.data());
    } else {
        // Wider than tall: the transpose is decomposed and its factors swapped.
        for (int32_t i = 0; i < n_; ++i) {
            for (int32_t j = 0; j < m_; ++j) {
                copy_[static_cast<size_t>(i) * m_ + j] = a[static_cast<size_t>(j) * n_ + i];
            }
        }
        svd_core(copy_.data(), m_, n_, m_, w_.data(), vt_.data(), n_, ut_.data(), m_,
                 scratch_.data());
    }
    backsub(m_, n_, w_.data(), ut_.data(), vt_.data(), pinv_.data(), scratch_.data());
    for (int32_t k = 0; k < n_; ++k) {
        const double *row = pinv_.data() + static_cast<size_t>(k) * m_;
        double sum = 0;
        for (int32_t j = 0; j < m_; ++j) sum += row[j] * b[j];
        x[k] = sum;
    }
}

}  // namespace fptz_tool
