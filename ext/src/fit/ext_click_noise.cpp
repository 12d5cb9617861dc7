#include "fit/ext_click_noise.h"

#include <cmath>

#include "fit/ext_median.h"
#include "fit/ext_refine.h"

namespace fptz_ext {

namespace {

// A wrong pair's floor at the fit's 2 px.
constexpr double kFloorAtFitClicksDeg = 1.0;
// The median of an angle's size when its two parts scatter by 1 each
// (Rayleigh): sqrt(2 ln 2).
constexpr double kMedianAngleOverScatter = 1.1774100225154747;
// Without the pair that fits worst, the others' errors read the clicks
// about this much low (measured on 2-8 px clicks).
constexpr double kWithoutWorstLowBy = 1.15;
// The pairs' estimate is taken only this far above 2 px: it scatters by
// about a fifth with 8 pairs, and 2 px clicks must keep their floor.
constexpr double kPairsOverFitClicks = 1.25;
// The host's figure is taken down to this.
constexpr double kLeastHostPx = 1.0;
constexpr int32_t kLeastErrors = 4;

// A pair's leverage is read no higher than this: a pair the fit passes
// through says nothing of its own bound.
constexpr double kMostLeverage = 0.9;

}  // namespace

void pair_bound_scale(const PairSet &pairs, const Selection &sel, const Model &model,
                      const double *loo, double *scale) {
    double scatter[kMaxPairs];
    expected_pair_scatter_deg(pairs, sel, model, scatter);
    Prediction pred;
    prediction_of(model, &pred);
    double own[kMaxPairs];
    double typical[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        own[i] = -1;
        scale[i] = 1;
        if (!sel.use[i] || loo[i] <= 0 || scatter[i] <= 0) continue;
        // A leave-one-out error is its residual over 1 - h.
        const double residual = predicted_error_deg(pairs, i, pred);
        double kept = residual < loo[i] ? residual / loo[i] : 1;
        if (kept < 1 - kMostLeverage) kept = 1 - kMostLeverage;
        own[i] = scatter[i] / std::sqrt(kept);
        typical[m++] = own[i];
    }
    if (m == 0) return;
    const double median = median_in_place(typical, m);
    if (!(median > 0)) return;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (own[i] > median) scale[i] = own[i] / median;
    }
}

double wrong_pair_floor_deg(double px) {
    return kFloorAtFitClicksDeg * px / kFitClickPx;
}

bool click_px_from_loo(const PairSet &pairs, const Selection &sel, const Model &model,
                       const double *loo, bool without_worst, double *px, int32_t *used) {
    double scatter[kMaxPairs];
    expected_pair_scatter_deg(pairs, sel, model, scatter);
    double z[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (sel.use[i] && loo[i] >= 0 && scatter[i] > 0) z[m++] = loo[i] / scatter[i];
    }
    const int32_t residuals = 2 * sel.count + prior_count(model.kind);
    const int32_t spare = residuals - effective_param_count(model);
    if (m < kLeastErrors || spare <= 0) return false;
    // A leave-one-out error scatters by 1 / sqrt(1 - h) of its pair's own,
    // h the pair's share of the parameters: on average 1 - spare / residuals.
    const double inflation = std::sqrt(static_cast<double>(residuals) / spare);
    const double low_by = without_worst ? kWithoutWorstLowBy : 1.0;
    const double ratio = low_by * median_in_place(z, m) / (kMedianAngleOverScatter * inflation);
    if (!std::isfinite(ratio)) return false;
    *px = kFitClickPx * ratio;
    *used = m;
    return true;
}

ClickNoise click_noise(double host_px, const PairSet &pairs, const Selection &sel,
                       const Model &model, const double *loo, bool without_worst) {
    ClickNoise n{kFitClickPx, kNoiseAssumed, 0, wrong_pair_floor_deg(kFitClickPx)};
    if (host_px > 0) {
        n.px = host_px;
        n.source = kNoiseHost;
        n.floor_deg = wrong_pair_floor_deg(host_px < kLeastHostPx ? kLeastHostPx : host_px);
        return n;
    }
    double px = 0;
    int32_t used = 0;
    if (loo == nullptr || !click_px_from_loo(pairs, sel, model, loo, without_worst, &px, &used))
        return n;
    n.px = px;
    n.source = kNoisePairs;
    n.pairs = used;
    const double taken = px / kPairsOverFitClicks;
    if (taken > kFitClickPx) n.floor_deg = wrong_pair_floor_deg(taken);
    return n;
}

}  // namespace fptz_ext
