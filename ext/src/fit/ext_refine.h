// Angular refinement: moves a model so that the angles between its
// predicted dome rays and the read ones are least in the squared sense.
#ifndef QZFPTZ_EXT_REFINE_H
#define QZFPTZ_EXT_REFINE_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// The two angular residuals (radians, along the read ray's pan and tilt
// tangents) of the ray predicted by map for pair i.
void pair_residuals(const PairSet &pairs, int32_t i, const double *map, double *out);

// Angle in degrees between the read and predicted ray of pair i.
double pair_error_deg(const PairSet &pairs, int32_t i, const double *map);

// Levenberg-Marquardt over the selected pairs, at most `iterations` steps;
// deterministic. Returns the final sum of squared residuals, or a negative
// value when it is not finite.
double refine(const PairSet &pairs, const Selection &sel, Model *model, int32_t iterations);

}  // namespace fptz_ext

#endif
