#include "fit/ext_refine.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr int32_t kMaxResiduals = 2 * kMaxPairs + 2 + kLensTermCount;
constexpr double kStep = 1e-7;  // central-difference step of every increment

// What a pair's two angular residuals are expected to scatter by: an
// installer's click good to about kFitClickPx picture pixels, seen through
// the map at the dome, and the dome's reading rounded to 0.1 degree.
constexpr double kClickSigmaPx = kFitClickPx;
constexpr double kReadingSigmaRad = 0.1 * kPi / 180 / 3.4641016151377544;  // step / sqrt(12)

// Per pair, the Cholesky factor (l00, l10, l11) of its residuals' expected
// covariance under map; the residuals are divided by it, so that each pair
// weighs by how well its click and reading pin the map down.
struct Whitening {
    double l[kMaxPairs][3];
    // Pairs fitted with their depth free (null: none), and the epipole
    // their dome rays' planes pass through.
    const bool *free_depth = nullptr;
};

// The master ray of pair i under a lens, and how it moves per pixel in x
// and in y (central differences over half a pixel, as master_ray_derivatives).
void bent_ray_and_derivatives(const PairSet &pairs, int32_t i, const LensTerms &lens, double *ray,
                              double *dx, double *dy) {
    bent_ray(lens, pairs.lens_in[i], ray);
    double a[3], b[3];
    bent_ray(lens, pairs.lens_moved[i][0], a);
    bent_ray(lens, pairs.lens_moved[i][1], b);
    for (int k = 0; k < 3; ++k) dx[k] = a[k] - b[k];
    bent_ray(lens, pairs.lens_moved[i][2], a);
    bent_ray(lens, pairs.lens_moved[i][3], b);
    for (int k = 0; k < 3; ++k) dy[k] = a[k] - b[k];
}

void whitening_of(const PairSet &pairs, const Selection &sel, const double *map,
                  const LensTerms &lens, Whitening *out) {
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        double bent[3], bent_dx[3], bent_dy[3];
        const double *ray = pairs.master[i];
        const double *moved[2] = {pairs.d_master_x[i], pairs.d_master_y[i]};
        if (lens.kind != kLensNone) {
            bent_ray_and_derivatives(pairs, i, lens, bent, bent_dx, bent_dy);
            ray = bent;
            moved[0] = bent_dx;
            moved[1] = bent_dy;
        }
        double w[3];
        mat_vec3(map, ray, w);
        const double b = dot3(pairs.dome[i], w);
        const double a[2] = {dot3(pairs.e_pan[i], w), dot3(pairs.e_tilt[i], w)};
        // Rows: pan and tilt residual; columns: a pixel in x and in y.
        double j[2][2];
        for (int c = 0; c < 2; ++c) {
            double dw[3];
            mat_vec3(map, moved[c], dw);
            const double db = dot3(pairs.dome[i], dw);
            const double da[2] = {dot3(pairs.e_pan[i], dw), dot3(pairs.e_tilt[i], dw)};
            for (int r = 0; r < 2; ++r) {
                const double q = a[r] * a[r] + b * b;
                j[r][c] = q > 0 ? (b * da[r] - a[r] * db) / q : 0;
            }
        }
        const double s2 = kClickSigmaPx * kClickSigmaPx;
        const double q2 = kReadingSigmaRad * kReadingSigmaRad;
        const double cos_tilt2 =
            pairs.dome[i][0] * pairs.dome[i][0] + pairs.dome[i][1] * pairs.dome[i][1];
        const double c00 = s2 * (j[0][0] * j[0][0] + j[0][1] * j[0][1]) + q2 * cos_tilt2;
        const double c10 = s2 * (j[1][0] * j[0][0] + j[1][1] * j[0][1]);
        const double c11 = s2 * (j[1][0] * j[1][0] + j[1][1] * j[1][1]) + q2;
        double l00 = std::sqrt(c00);
        if (!(l00 > 0)) l00 = kReadingSigmaRad;
        const double l10 = c10 / l00;
        double d = c11 - l10 * l10;
        if (!(d > q2 * 1e-6)) d = q2 * 1e-6;
        out->l[i][0] = l00;
        out->l[i][1] = l10;
        out->l[i][2] = std::sqrt(d);
    }
}

// The bent rays of the selected pairs under one lens: the increments of
// a refinement step that leave the lens as it is reuse them.
struct BentRays {
    LensTerms lens;
    double ray[kMaxPairs][3];
};

void bend_selected(const PairSet &pairs, const Selection &sel, const LensTerms &lens,
                   BentRays *out) {
    out->lens = lens;
    if (lens.kind == kLensNone) return;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (sel.use[i]) bent_ray(lens, pairs.lens_in[i], out->ray[i]);
    }
}

bool same_lens(const LensTerms &a, const LensTerms &b) {
    for (int32_t k = 0; k < kLensTermCount; ++k) {
        if (!(a.term[k] == b.term[k])) return false;
    }
    return a.kind == b.kind && a.family == b.family;
}

// A pair with its depth free: the read dome ray's angle out of the plane
// of its predicted ground ray and the epipole, over that angle's expected
// scatter (l: the pair's whitening factor).
double free_depth_residual(const PairSet &pairs, int32_t i, const Model &m, const double *p,
                           const double *map, const double *ray, const double *l) {
    double epipole[3], w[3], q[3];
    if (!model_epipole(m, p, epipole)) return 0;
    mat_vec3(map, ray, w);
    cross3(w, epipole, q);
    if (!normalize3(q)) return 0;
    const double s = dot3(q, pairs.dome[i]);
    // The plane's normal in the pan and tilt tangents: the scatter across
    // the plane from the pair's covariance L L^T.
    double u[2] = {dot3(q, pairs.e_pan[i]), dot3(q, pairs.e_tilt[i])};
    const double un = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (!(un > 0)) return 0;
    u[0] /= un;
    u[1] /= un;
    const double a = l[0] * u[0] + l[1] * u[1];
    const double b = l[2] * u[1];
    const double sigma = std::sqrt(a * a + b * b);
    return portable::atan2(s, std::sqrt(1 - (s * s < 1 ? s * s : 1))) / sigma;
}

double residuals_of(const PairSet &pairs, const Selection &sel, const Whitening &white,
                    const Model &m, const double *p, double *out, const BentRays *bent = nullptr) {
    double map[9];
    model_matrix(m, p, map);
    LensTerms lens;
    model_lens(m, p, &lens);
    const bool reuse = bent != nullptr && same_lens(lens, bent->lens);
    int32_t k = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        double r[2];
        const double *l = white.l[i];
        if (white.free_depth != nullptr && white.free_depth[i]) {
            double ray[3];
            if (lens.kind == kLensNone) {
                for (int c = 0; c < 3; ++c) ray[c] = pairs.master[i][c];
            } else {
                bent_ray(lens, pairs.lens_in[i], ray);
            }
            out[k] = free_depth_residual(pairs, i, m, p, map, ray, l);
            out[k + 1] = 0;
            k += 2;
            continue;
        }
        if (lens.kind == kLensNone) {
            pair_residuals(pairs, i, map, r);
        } else if (reuse) {
            ray_residuals(pairs, i, map, bent->ray[i], r);
        } else {
            double ray[3];
            bent_ray(lens, pairs.lens_in[i], ray);
            ray_residuals(pairs, i, map, ray, r);
        }
        out[k] = r[0] / l[0];
        out[k + 1] = (r[1] - l[1] * out[k]) / l[2];
        k += 2;
    }
    if (prior_count(m.kind) > 0) {
        prior_residuals(m, p, out + k);
        k += prior_count(m.kind);
    }
    if (lens_free_count(m) > 0) {
        lens_prior_residuals(m, p, out + k);
        k += lens_free_count(m);
    }
    double sum = 0;
    for (int32_t j = 0; j < k; ++j) sum += out[j] * out[j];
    return sum;
}

}  // namespace

// Solves (a) x = b for a symmetric positive definite p x p matrix by
// Cholesky; false when it is not positive definite.
bool solve_spd(double *a, const double *b, int32_t p, double *x) {
    if (p < 1 || p > kMaxParams) return false;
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

namespace {

// J^T J and -J^T r of the whitened residuals r (nr of them) of a model at
// its state, J by central differences of every increment.
void normal_equations(const PairSet &pairs, const Selection &sel, const Whitening &white,
                      const BentRays &bent, const Model &model, const double *r, int32_t nr,
                      double *jtj, double *jtr) {
    const int32_t np = model_param_count(model);
    double jac[kMaxResiduals * kMaxParams];
    double plus[kMaxResiduals] = {};
    double minus[kMaxResiduals] = {};
    for (int32_t k = 0; k < np; ++k) {
        double p[kMaxParams] = {};
        p[k] = kStep;
        residuals_of(pairs, sel, white, model, p, plus, &bent);
        p[k] = -kStep;
        residuals_of(pairs, sel, white, model, p, minus, &bent);
        for (int32_t j = 0; j < nr; ++j) jac[j * np + k] = (plus[j] - minus[j]) / (2 * kStep);
    }
    for (int32_t j = 0; j < nr; ++j) {
        const double *row = jac + j * np;
        for (int32_t a = 0; a < np; ++a) {
            jtr[a] -= row[a] * r[j];
            for (int32_t b = 0; b < np; ++b) jtj[a * np + b] += row[a] * row[b];
        }
    }
}

}  // namespace

bool increment_covariance(const PairSet &pairs, const Selection &sel, const Model &model,
                          double *cov) {
    const int32_t np = model_param_count(model);
    const int32_t nr = 2 * sel.count + prior_count(model.kind) + lens_free_count(model);
    if (nr <= np) return false;
    double r[kMaxResiduals];
    const double zero[kMaxParams] = {};
    Whitening white;
    double map[9];
    LensTerms lens;
    model_matrix(model, nullptr, map);
    model_lens(model, nullptr, &lens);
    whitening_of(pairs, sel, map, lens, &white);
    BentRays bent;
    bend_selected(pairs, sel, lens, &bent);
    const double cost = residuals_of(pairs, sel, white, model, zero, r, &bent);
    if (!std::isfinite(cost)) return false;
    double jtj[kMaxParams * kMaxParams] = {};
    double jtr[kMaxParams] = {};
    normal_equations(pairs, sel, white, bent, model, r, nr, jtj, jtr);
    // The clicks scatter as the weights expect, or more where the
    // residuals show more.
    const double scatter = cost / (nr - np);
    const double s2 = scatter > 1 ? scatter : 1;
    for (int32_t c = 0; c < np; ++c) {
        double a[kMaxParams * kMaxParams];
        for (int32_t k = 0; k < np * np; ++k) a[k] = jtj[k];
        double e[kMaxParams] = {};
        e[c] = 1;
        double x[kMaxParams];
        if (!solve_spd(a, e, np, x)) return false;
        for (int32_t k = 0; k < np; ++k) {
            cov[k * np + c] = s2 * x[k];
            if (!std::isfinite(cov[k * np + c])) return false;
        }
    }
    return true;
}

void ray_residuals(const PairSet &pairs, int32_t i, const double *map, const double *ray,
                   double *out) {
    double w[3];
    mat_vec3(map, ray, w);
    const double along = dot3(pairs.dome[i], w);
    out[0] = portable::atan2(dot3(pairs.e_pan[i], w), along);
    out[1] = portable::atan2(dot3(pairs.e_tilt[i], w), along);
}

void pair_residuals(const PairSet &pairs, int32_t i, const double *map, double *out) {
    ray_residuals(pairs, i, map, pairs.master[i], out);
}

double pair_error_deg(const PairSet &pairs, int32_t i, const double *map) {
    double w[3];
    mat_vec3(map, pairs.master[i], w);
    return angle_deg(pairs.dome[i], w);
}

void prediction_of(const Model &m, Prediction *out) {
    model_matrix(m, nullptr, out->map);
    model_lens(m, nullptr, &out->lens);
}

double predicted_error_deg(const PairSet &pairs, int32_t i, const Prediction &p) {
    if (p.lens.kind == kLensNone) return pair_error_deg(pairs, i, p.map);
    double ray[3], w[3];
    bent_ray(p.lens, pairs.lens_in[i], ray);
    mat_vec3(p.map, ray, w);
    return angle_deg(pairs.dome[i], w);
}

double fit_cost(const PairSet &pairs, const Selection &sel, const Model &model,
                double *largest_pair) {
    double r[kMaxResiduals];
    const double zero[kMaxParams] = {};
    Whitening white;
    double map[9];
    model_matrix(model, nullptr, map);
    LensTerms lens;
    model_lens(model, nullptr, &lens);
    whitening_of(pairs, sel, map, lens, &white);
    const double cost = residuals_of(pairs, sel, white, model, zero, r);
    if (largest_pair != nullptr) {
        *largest_pair = 0;
        for (int32_t k = 0; k + 1 < 2 * sel.count; k += 2) {
            const double c = r[k] * r[k] + r[k + 1] * r[k + 1];
            if (c > *largest_pair) *largest_pair = c;
        }
    }
    return std::isfinite(cost) ? cost : -1;
}

double expected_scatter_deg(const PairSet &pairs, const Selection &sel, const Model &model) {
    Whitening white;
    double map[9];
    model_matrix(model, nullptr, map);
    LensTerms lens;
    model_lens(model, nullptr, &lens);
    whitening_of(pairs, sel, map, lens, &white);
    double sum = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const double *l = white.l[i];
        sum += (l[0] * l[0] + l[1] * l[1] + l[2] * l[2]) / 2;
    }
    return std::sqrt(sum / sel.count) * 180 / kPi;
}

void expected_pair_scatter_deg(const PairSet &pairs, const Selection &sel, const Model &model,
                               double *out) {
    Whitening white;
    double map[9];
    model_matrix(model, nullptr, map);
    LensTerms lens;
    model_lens(model, nullptr, &lens);
    whitening_of(pairs, sel, map, lens, &white);
    for (int32_t i = 0; i < pairs.count; ++i) {
        out[i] = -1;
        if (!sel.use[i]) continue;
        const double *l = white.l[i];
        out[i] = std::sqrt((l[0] * l[0] + l[1] * l[1] + l[2] * l[2]) / 2) * 180 / kPi;
    }
}

namespace {

double refine_with(const PairSet &pairs, const Selection &sel, const bool *free_depth, Model *model,
                   int32_t iterations) {
    const int32_t np = model_param_count(*model);
    const int32_t nr = 2 * sel.count + prior_count(model->kind) + lens_free_count(*model);
    // The work arrays below are sized for the largest model and pair count.
    if (np < 1 || np > kMaxParams || nr > kMaxResiduals) return -1;
    double r[kMaxResiduals] = {};
    const double zero[kMaxParams] = {};
    Whitening white;
    double map[9];
    LensTerms lens;
    model_matrix(*model, nullptr, map);
    model_lens(*model, nullptr, &lens);
    whitening_of(pairs, sel, map, lens, &white);
    white.free_depth = free_depth;
    BentRays bent;
    bend_selected(pairs, sel, lens, &bent);
    double cost = residuals_of(pairs, sel, white, *model, zero, r);
    if (!std::isfinite(cost)) return -1;
    double lambda = 1e-3;

    for (int32_t it = 0; it < iterations; ++it) {
        if (it > 0) {
            // The weights follow the map: where it stands now decides how
            // far each pair's click moves its dome ray.
            model_matrix(*model, nullptr, map);
            model_lens(*model, nullptr, &lens);
            whitening_of(pairs, sel, map, lens, &white);
            white.free_depth = free_depth;
            bend_selected(pairs, sel, lens, &bent);
            cost = residuals_of(pairs, sel, white, *model, zero, r, &bent);
        }
        double jtj[kMaxParams * kMaxParams] = {};
        double jtr[kMaxParams] = {};
        normal_equations(pairs, sel, white, bent, *model, r, nr, jtj, jtr);
        bool improved = false;
        while (lambda < 1e12) {
            double damped[kMaxParams * kMaxParams];
            for (int32_t a = 0; a < np; ++a) {
                for (int32_t b = 0; b < np; ++b) {
                    const double v = jtj[a * np + b];
                    damped[a * np + b] = a == b ? v + lambda * (v + 1e-12) : v;
                }
            }
            double step[kMaxParams];
            if (solve_spd(damped, jtr, np, step)) {
                double trial[kMaxResiduals];
                const double c = residuals_of(pairs, sel, white, *model, step, trial);
                if (std::isfinite(c) && c < cost) {
                    model_apply(model, step);
                    // Residuals of the folded state, which equal the trial's
                    // up to rounding.
                    const double before = cost;
                    cost = residuals_of(pairs, sel, white, *model, zero, r);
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

}  // namespace

double refine(const PairSet &pairs, const Selection &sel, Model *model, int32_t iterations) {
    double epipole[3];
    if (sel.free_count > 0 && model_epipole(*model, nullptr, epipole)) {
        Selection fitted = sel;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!sel.free_depth[i] || fitted.use[i]) continue;
            fitted.use[i] = true;
            ++fitted.count;
        }
        return refine_with(pairs, fitted, sel.free_depth, model, iterations);
    }
    return refine_with(pairs, sel, nullptr, model, iterations);
}

}  // namespace fptz_ext
