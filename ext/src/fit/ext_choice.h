// How QZFPTZ_EXT_MODEL_AUTO picks among the fitted models: by what the
// pairs say of each (leave-one-out, residuals, what is left to check it).
#ifndef QZFPTZ_EXT_CHOICE_H
#define QZFPTZ_EXT_CHOICE_H

#include <cstdint>

namespace fptz_ext {

// One candidate's figures, degrees.
struct CandidateFigures {
    bool fitted;
    int32_t spare;   // residuals (two a pair, plus priors) less the parameters
    double loo_rms;  // -1 where the model cannot be refitted without a pair
    double rms;      // the residuals' root mean square over the pairs used
    double cost;     // their sum of squares weighed by the clicks' scatter, -1 if none
};

// The scatter of one angle that a fit's residuals imply (their sum of
// squares over what the parameters leave), or -1 when nothing is left.
double implied_scatter_deg(const CandidateFigures &c, int32_t used);

// Whether the simpler fit's weighed residuals exceed the other's by more
// than the noise the other shows (an F test on the extra parameters, at 95 %
// or, strict, at 99 %), and exceed what the clicks' scatter explains.
bool simpler_biased(const CandidateFigures &simpler, const CandidateFigures &other, bool strict);

struct Choice {
    int32_t chosen;  // index into the candidates, or -1 when none was fitted
    int32_t reason;  // QZFPTZ_EXT_REASON_*
    bool checkable;  // false: the chosen fit passes exactly through the pairs
};

// The candidates in order of their parameter count, the simplest first.
// A candidate that is degrees off (its leave-one-out error, or without one
// its implied scatter, above a degree) is passed over while another fits;
// so is one that leaves nothing to check it. Of the rest a more complex one
// is taken when its leave-one-out error is clearly lower, or when it is no
// worse and the simpler one's residuals show a bias. fallback: the
// candidate taken when no figure compares two (-1: the first fitted).
Choice choose_candidate(const CandidateFigures *c, int32_t count, int32_t used, int32_t fallback);

}  // namespace fptz_ext

#endif
