// How well the host clicks: the clicks' scatter the wrong-pair search and
// the flag rule scale with, given by the host or read off the pairs'
// leave-one-out errors, so that sloppier clicks widen the bounds instead of
// accusing clean pairs.
#ifndef QZFPTZ_EXT_CLICK_NOISE_H
#define QZFPTZ_EXT_CLICK_NOISE_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// Where the clicks' scatter came from (QZFPTZ_EXT_NOISE_*).
enum NoiseSource { kNoiseAssumed = 0, kNoiseHost = 1, kNoisePairs = 2 };

struct ClickNoise {
    double px;         // the clicks' scatter, pixels of the master picture
    int32_t source;    // a NoiseSource
    int32_t pairs;     // leave-one-out errors the estimate was read from (0: not read)
    double floor_deg;  // a wrong pair's leave-one-out error is above this
};

// The floor of a wrong pair's leave-one-out error for clicks that scatter by
// px: 1 degree at the 2 px the fit assumes, in proportion above.
double wrong_pair_floor_deg(double px);

// The clicks' scatter the leave-one-out errors loo (degrees, -1 where not
// computed) of model over the selected pairs show: their median against
// what the fit's 2 px give each pair, counting the model's parameters
// against the pairs (a leave-one-out error grows as fewer residuals are
// left over); without_worst: the selection leaves out the pair that fits
// worst, whose errors read the clicks low. False with fewer than 4 errors
// or none left over.
bool click_px_from_loo(const PairSet &pairs, const Selection &sel, const Model &model,
                       const double *loo, bool without_worst, double *px, int32_t *used);

// The scatter the rule takes: the host's (host_px > 0); else the pairs'
// where it shows clicks clearly worse than 2 px; else 2 px.
// loo, without_worst: as for click_px_from_loo, or loo null (2 px).
ClickNoise click_noise(double host_px, const PairSet &pairs, const Selection &sel,
                       const Model &model, const double *loo, bool without_worst);

// How much wider than the typical pair's each selected pair's bounds are
// (scale[i], at least 1; 1 for the others): its leave-one-out error
// scatters by its click's scatter through the map there and by the
// model's spread in predicting it without the pair (1 / sqrt(1 - h), h its
// leverage, read off its residual against its leave-one-out error), so a
// pair at the rim or far from the others misses by more when clean.
void pair_bound_scale(const PairSet &pairs, const Selection &sel, const Model &model,
                      const double *loo, double *scale);

}  // namespace fptz_ext

#endif
