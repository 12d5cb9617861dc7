// Angular refinement: moves a model so that the angles between its
// predicted dome rays and the read ones are least in the squared sense.
#ifndef QZFPTZ_EXT_REFINE_H
#define QZFPTZ_EXT_REFINE_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// The click scatter the fit weighs the pairs by, picture pixels.
constexpr double kFitClickPx = 2.0;

// The two angular residuals (radians, along the read ray's pan and tilt
// tangents) of the ray predicted by map for pair i.
void pair_residuals(const PairSet &pairs, int32_t i, const double *map, double *out);

// The same for a master ray of the caller's (a lens's bent ray).
void ray_residuals(const PairSet &pairs, int32_t i, const double *map, const double *ray,
                   double *out);

// Angle in degrees between the read and predicted ray of pair i.
double pair_error_deg(const PairSet &pairs, int32_t i, const double *map);

// What a fitted model predicts with: its map and its lens.
struct Prediction {
    double map[9];
    LensTerms lens;
};
void prediction_of(const Model &m, Prediction *out);
// The angle in degrees between pair i's read and predicted dome ray.
double predicted_error_deg(const PairSet &pairs, int32_t i, const Prediction &p);

// The whitened sum of squares (what refine minimises) of a model as it
// stands, or -1 when it is not finite; largest_pair (may be null) the
// largest part of it one pair has.
double fit_cost(const PairSet &pairs, const Selection &sel, const Model &model,
                double *largest_pair = nullptr);

// The covariance (model_param_count squared, row-major) of a fitted
// model's increments from the whitened normal matrix, scaled by the
// residuals' scatter over the expected one where that is above 1. False
// where the pairs leave the model undetermined (no residual to spare, a
// singular normal matrix).
bool increment_covariance(const PairSet &pairs, const Selection &sel, const Model &model,
                          double *cov);
// The scatter in degrees one angle of a pair is expected to have under a
// model (a click good to about 2 px through its map, the reading's step),
// root mean square over the selected pairs.
double expected_scatter_deg(const PairSet &pairs, const Selection &sel, const Model &model);
// The same for each selected pair i in out[i] (-1 for the others).
void expected_pair_scatter_deg(const PairSet &pairs, const Selection &sel, const Model &model,
                               double *out);

// Solves (a) x = b for a symmetric positive definite p x p matrix (p at
// most kMaxParams, a overwritten by its Cholesky factor); false when it is
// not positive definite.
bool solve_spd(double *a, const double *b, int32_t p, double *x);

// Levenberg-Marquardt over the selected pairs, at most `iterations` steps;
// deterministic. A model with an epipole (model_epipole) also takes the
// selection's free-depth pairs: each pins the map only by its dome ray
// lying in the plane of its predicted ground ray and the epipole (the
// master seen from the dome), one residual instead of two. Returns the final sum of squared
// residuals, or a negative value when it is not finite.
double refine(const PairSet &pairs, const Selection &sel, Model *model, int32_t iterations);

}  // namespace fptz_ext

#endif
