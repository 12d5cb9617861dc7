// Whether the pairs show a lens the configuration does not model, and
// which terms of it they support: the fitted model with lens terms added
// one at a time, judged against the same model and the other models
// without any, by an information criterion on the whitened fit.
#ifndef QZFPTZ_EXT_LENS_FIT_H
#define QZFPTZ_EXT_LENS_FIT_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"
#include "geometry/ext_lens.h"

namespace fptz_ext {

// A lens to fit with: its kind, family and starting terms, and the terms
// the fit moves (kind kLensNone: the configured optics).
struct LensStart {
    LensTerms terms;
    int32_t free;
};

inline LensStart no_lens_start() {
    return LensStart{};
}

// Lens terms the selected pairs can support (0: fewer than 7 pairs, or bunched
// on one side of the distortion centre, so that a lens term and the map
// cannot be told apart).
int32_t lens_terms_supported(const PairSet &pairs, const Selection &sel);

// The models' fits without a lens on the selection, to judge a lens
// against: any of them may be absent (ok false).
struct PlainFits {
    const Model *model[3];
    bool ok[3];
};

// The criterion of a fit: its whitened cost over the noise scale plus a
// penalty per parameter, smaller for a lens's terms after its first
// (smaller is better).
double lens_criterion(double cost, int32_t params, int32_t lens_terms, double noise_scale);

// Fits lens terms onto the plain rotation and onto the best fitting other
// plain model, and keeps them when the criterion says the pairs show them
// beyond every plain fit; fills findings' supported, criterion and score.
// Returns the lens to fit every model with, or one of kind kLensNone.
LensStart choose_lens(const PairSet &pairs, const Selection &sel, const PlainFits &plain,
                      LensFindings *findings);

// The pair of the best plain fit that stands out far beyond the clicks'
// scatter, or -1: a mis-click there sets the noise scale and hides a lens.
int32_t lens_suspect_pair(const PairSet &pairs, const Selection &sel, const PlainFits &plain);

// Whether the best plain fit misses the pairs far beyond the clicks'
// scatter (a lens, a mis-click, or both): then a mis-click that hides the
// lens may stand out of no fit until the lens is learnt.
bool plain_fits_miss_pairs(const PairSet &pairs, const Selection &sel, const PlainFits &plain);

// How far the best lens's criterion beats the plain fits' in findings that
// choose_lens filled (not above 0: no lens pays off).
double lens_payoff(const LensFindings &findings);

// Whether a model fitted with a lens beats the plain fits on the same
// selection by the criterion (a lens kept after the pairs changed).
bool lens_still_shown(const PairSet &pairs, const Selection &sel, const Model &with_lens,
                      const PlainFits &plain);

}  // namespace fptz_ext

#endif
