// How far a calibration can be trusted away from its pairs: the error it
// is expected to point with over the master's view, from the pairs' count
// and how far they spread over that view.
#ifndef QZFPTZ_EXT_TRUST_H
#define QZFPTZ_EXT_TRUST_H

#include <cstdint>

#include "fit/ext_pairs.h"

namespace fptz_ext {

// The root mean square angle of the view's rays from the pairs' mean ray
// over that of the pairs' own: about 1 for pairs spread over the view,
// large for pairs bunched in a corner of it; -1 for pairs on one ray.
double view_over_spread(const PairSet &pairs, const Selection &sel);

// The error a fit of params parameters to used pairs is expected to point
// with over the view, degrees: the scatter of one angle, times
// sqrt(params / used), times sqrt(1 + reach^2) (reach: view_over_spread).
double expected_error_deg(double scatter_deg, int32_t params, int32_t used, double reach);

}  // namespace fptz_ext

#endif
