#include "fit/ext_refine.h"

#include <cmath>

#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kMaxResiduals = 2 * kMaxPairs + 2;
constexpr double kStep = 1e-7;  // central-difference step of every increment

double residuals_of(const PairSet &pairs, const Selection &sel, const Model &m, const double *p,
                    double *out) {
    double map[9];
    model_matrix(m, p, map);
    int32_t k = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        pair_residuals(pairs, i, map, out + k);
        k += 2;
    }
    if (prior_count(m.kind) > 0) {
        prior_residuals(m, p, out + k);
        k += prior_count(m.kind);
    }
    double sum = 0;
    for (int32_t j = 0; j < k; ++j) sum += out[j] * out[j];
    return sum;
}

// Solves (a) x = b for a symmetric positive definite p x p matrix by
// Cholesky; false when it is not positive definite.
bool solve_spd(double *a, const double *b, int32_t p, double *x) {
    for (int32_t j = 0; j < p; ++j) {
        double d = a[j * p + j];
        for (int32_t k = 0; k < j; ++k) d -= a[j * p + k] * a[j * p + k];
        if (!(d > 0)) return false;
        const double l = std::sqrt(d);
        a[j * p + j] = l;
        for (int32_t i = j + 1; i < p; ++i) {
            double s = a[i * p + j];
            for (int32_t k = 0; k < j; ++k) s -= a[i * p + k] * a[j * p + k];
            a[i * p + j] = s / l;
        }
    }
    double y[kMaxParams];
    for (int32_t i = 0; i < p; ++i) {
        double s = b[i];
        for (int32_t k = 0; k < i; ++k) s -= a[i * p + k] * y[k];
        y[i] = s / a[i * p + i];
    }
    for (int32_t i = p - 1; i >= 0; --i) {
        double s = y[i];
        for (int32_t k = i + 1; k < p; ++k) s -= a[k * p + i] * x[k];
        x[i] = s / a[i * p + i];
    }
    return true;
}

}  // namespace

void pair_residuals(const PairSet &pairs, int32_t i, const double *map, double *out) {
    double w[3];
    mat_vec3(map, pairs.master[i], w);
    const double along = dot3(pairs.dome[i], w);
    out[0] = std::atan2(dot3(pairs.e_pan[i], w), along);
    out[1] = std::atan2(dot3(pairs.e_tilt[i], w), along);
}

double pair_error_deg(const PairSet &pairs, int32_t i, const double *map) {
    double w[3];
    mat_vec3(map, pairs.master[i], w);
    return angle_deg(pairs.dome[i], w);
}

double refine(const PairSet &pairs, const Selection &sel, Model *model, int32_t iterations) {
    const int32_t np = param_count(model->kind);
    const int32_t nr = 2 * sel.count + prior_count(model->kind);
    double r[kMaxResiduals];
    double jac[kMaxResiduals * kMaxParams];
    double plus[kMaxResiduals];
    double minus[kMaxResiduals];
    const double zero[kMaxParams] = {};
    double cost = residuals_of(pairs, sel, *model, zero, r);
    if (!std::isfinite(cost)) return -1;
    double lambda = 1e-3;

    for (int32_t it = 0; it < iterations; ++it) {
        for (int32_t k = 0; k < np; ++k) {
            double p[kMaxParams] = {};
            p[k] = kStep;
            residuals_of(pairs, sel, *model, p, plus);
            p[k] = -kStep;
            residuals_of(pairs, sel, *model, p, minus);
            for (int32_t j = 0; j < nr; ++j) jac[j * np + k] = (plus[j] - minus[j]) / (2 * kStep);
        }
        double jtj[kMaxParams * kMaxParams] = {};
        double jtr[kMaxParams] = {};
        for (int32_t j = 0; j < nr; ++j) {
            const double *row = jac + j * np;
            for (int32_t a = 0; a < np; ++a) {
                jtr[a] -= row[a] * r[j];
                for (int32_t b = 0; b < np; ++b) jtj[a * np + b] += row[a] * row[b];
            }
        }
        bool improved = false;
        while (lambda < 1e12) {
            double damped[kMaxParams * kMaxParams];
            for (int32_t k = 0; k < np * np; ++k) damped[k] = jtj[k];
            for (int32_t k = 0; k < np; ++k) {
                damped[k * np + k] += lambda * (jtj[k * np + k] + 1e-12);
            }
            double step[kMaxParams];
            if (solve_spd(damped, jtr, np, step)) {
                double trial[kMaxResiduals];
                const double c = residuals_of(pairs, sel, *model, step, trial);
                if (std::isfinite(c) && c < cost) {
                    model_apply(model, step);
                    // Residuals of the folded state, which equal the trial's
                    // up to rounding.
                    const double before = cost;
                    cost = residuals_of(pairs, sel, *model, zero, r);
                    lambda = lambda * 0.1 > 1e-12 ? lambda * 0.1 : 1e-12;
                    improved = before - cost > 1e-14 * before;
                    break;
                }
            }
            lambda *= 10;
        }
        if (!improved) break;
    }
    return std::isfinite(cost) ? cost : -1;
}

}  // namespace fptz_ext
