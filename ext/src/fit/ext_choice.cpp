#include "fit/ext_choice.h"

#include <cmath>

#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

// A model whose figure is above this is degrees off.
constexpr double kOffDeg = 1.0;
// A model with more parameters is chosen on leave-one-out only when its
// error is below this fraction of the simpler one's: with as few as 8 pairs
// the extra parameters fit noise as well.
constexpr double kSimplerMargin = 0.7;
// Leave-one-out errors within this factor of each other are a tie.
constexpr double kTieOver = 1.15;
// ...and the simpler model's weighed residuals to be this much above what
// the clicks' expected scatter gives (their sum of squares over its spare
// residuals): a model that fits to the clicks' noise is not biased however
// much closer a larger one comes.
constexpr double kMisfitOver = 1.5;
// The bias test needs this many residuals left over by the larger model.
constexpr int32_t kBiasMinSpare = 2;
// A model whose residuals imply a scatter above this per angle (some seven
// times what 2 px clicks give) is off too.
constexpr double kOffScatterDeg = 0.5;

// The F distribution's 95th and 99th percentiles for 1..6 extra parameters (rows)
// and the larger model's spare residuals (columns, kSpareColumns).
constexpr int32_t kSpareColumns[] = {2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 30, 60, 1000};
constexpr int32_t kColumns = sizeof kSpareColumns / sizeof kSpareColumns[0];
constexpr double kF95[6][kColumns] = {
    {18.51, 10.13, 7.71, 6.61, 5.99, 5.59, 5.32, 4.96, 4.75, 4.54, 4.35, 4.17, 4.00, 3.85},
    {19.00, 9.55, 6.94, 5.79, 5.14, 4.74, 4.46, 4.10, 3.89, 3.68, 3.49, 3.32, 3.15, 3.00},
    {19.16, 9.28, 6.59, 5.41, 4.76, 4.35, 4.07, 3.71, 3.49, 3.29, 3.10, 2.92, 2.76, 2.61},
    {19.25, 9.12, 6.39, 5.19, 4.53, 4.12, 3.84, 3.48, 3.26, 3.06, 2.87, 2.69, 2.53, 2.38},
    {19.30, 9.01, 6.26, 5.05, 4.39, 3.97, 3.69, 3.33, 3.11, 2.90, 2.71, 2.53, 2.37, 2.22},
    {19.33, 8.94, 6.16, 4.95, 4.28, 3.87, 3.58, 3.22, 3.00, 2.79, 2.60, 2.42, 2.25, 2.11},
};
constexpr double kF99[6][kColumns] = {
    {98.50, 34.12, 21.20, 16.26, 13.75, 12.25, 11.26, 10.04, 9.33, 8.68, 8.10, 7.56, 7.08, 6.66},
    {99.00, 30.82, 18.00, 13.27, 10.92, 9.55, 8.65, 7.56, 6.93, 6.36, 5.85, 5.39, 4.98, 4.63},
    {99.17, 29.46, 16.69, 12.06, 9.78, 8.45, 7.59, 6.55, 5.95, 5.42, 4.94, 4.51, 4.13, 3.80},
    {99.25, 28.71, 15.98, 11.39, 9.15, 7.85, 7.01, 5.99, 5.41, 4.89, 4.43, 4.02, 3.65, 3.34},
    {99.30, 28.24, 15.52, 10.97, 8.75, 7.46, 6.63, 5.64, 5.06, 4.56, 4.10, 3.70, 3.34, 3.04},
    {99.33, 27.91, 15.21, 10.67, 8.47, 7.19, 6.37, 5.39, 4.82, 4.32, 3.87, 3.47, 3.12, 2.82},
};

// The table's value at the largest tabulated spare count not above spare
// (the stricter side); more than 6 extra parameters read as 6.
double f_percentile(int32_t extra, int32_t spare, bool strict) {
    const int32_t row = (extra > 6 ? 6 : extra) - 1;
    int32_t col = 0;
    while (col + 1 < kColumns && kSpareColumns[col + 1] <= spare) ++col;
    return strict ? kF99[row][col] : kF95[row][col];
}

// What a candidate is judged by: its leave-one-out error, or without one
// the scatter its residuals imply; -1 when it has neither.
double figure_of(const CandidateFigures &c, int32_t used) {
    return c.loo_rms >= 0 ? c.loo_rms : implied_scatter_deg(c, used);
}

// 0: the candidate fits (neither its leave-one-out error nor its residuals
// say it is off); 1: its residuals fit but its leave-one-out error is off
// (refits of few pairs extrapolate); 2: fitted, and its residuals are off
// or leave nothing to check it by.
int32_t tier_of(const CandidateFigures &c, int32_t used) {
    const double scatter = implied_scatter_deg(c, used);
    if (!(scatter >= 0 && scatter <= kOffScatterDeg)) return 2;
    const double f = figure_of(c, used);
    return f <= kOffDeg ? 0 : 1;
}

}  // namespace

double implied_scatter_deg(const CandidateFigures &c, int32_t used) {
    if (!c.fitted || c.spare <= 0 || !(c.rms >= 0)) return -1;
    return std::sqrt(used * c.rms * c.rms / c.spare);
}

bool simpler_biased(const CandidateFigures &simpler, const CandidateFigures &other, bool strict) {
    const int32_t extra = simpler.spare - other.spare;
    if (extra < 1 || other.spare < kBiasMinSpare || !(simpler.cost >= 0) || !(other.cost >= 0) ||
        !(simpler.cost > kMisfitOver * simpler.spare)) {
        return false;
    }
    // (simpler - other) / extra > F * other / spare, without dividing.
    return (simpler.cost - other.cost) * other.spare >
           f_percentile(extra, other.spare, strict) * other.cost * extra;
}

Choice choose_candidate(const CandidateFigures *c, int32_t count, int32_t used, int32_t fallback) {
    int32_t best_tier = 3;
    for (int32_t k = 0; k < count; ++k) {
        if (!c[k].fitted) continue;
        const int32_t t = tier_of(c[k], used);
        if (t < best_tier) best_tier = t;
    }
    Choice out{-1, QZFPTZ_EXT_REASON_FEW_PAIRS, true};
    bool compared = false;
    bool passed_over = false;
    for (int32_t k = 0; k < count; ++k) {
        if (!c[k].fitted) continue;
        if (tier_of(c[k], used) != best_tier) {
            // Off, or nothing to check it by, while another is not.
            passed_over = passed_over || out.chosen < 0;
            continue;
        }
        if (out.chosen < 0) {
            out.chosen = k;
            continue;
        }
        const CandidateFigures &best = c[out.chosen];
        const bool both_loo = best.loo_rms >= 0 && c[k].loo_rms >= 0;
        compared = compared || both_loo;
        if (both_loo && c[k].loo_rms < kSimplerMargin * best.loo_rms) {
            out.chosen = k;
            out.reason = QZFPTZ_EXT_REASON_LOWER_LOO;
        } else if (both_loo ? c[k].loo_rms <= kTieOver * best.loo_rms &&
                                  simpler_biased(best, c[k], best.spare - c[k].spare > 2)
                            : simpler_biased(best, c[k], true)) {
            // A tie on leave-one-out (or none to tell them, and then the
            // stricter test), and the simpler model's residuals show it
            // missing what the other fits.
            compared = true;
            out.chosen = k;
            out.reason = QZFPTZ_EXT_REASON_SIMPLER_BIASED;
        }
    }
    if (out.chosen < 0) return out;
    if (compared) {
        if (out.reason == QZFPTZ_EXT_REASON_FEW_PAIRS) out.reason = QZFPTZ_EXT_REASON_LOWER_LOO;
    } else if (passed_over) {
        out.reason = QZFPTZ_EXT_REASON_OTHERS_OFF;
    } else if (best_tier == 2 && fallback >= 0 && c[fallback].fitted) {
        // Nothing to judge any by: the general map.
        out.chosen = fallback;
    }
    out.checkable = c[out.chosen].spare > 0;
    return out;
}

}  // namespace fptz_ext
