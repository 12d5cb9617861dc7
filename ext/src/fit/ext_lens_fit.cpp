#include "fit/ext_lens_fit.h"

#include <cmath>

#include "fit/ext_median.h"
#include "fit/ext_refine.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// No lens term is looked for with fewer pairs: with 6 or fewer, a term
// fits the clicks' noise as readily as a lens (the more so when they
// scatter more than assumed, and their scatter must be estimated).
constexpr int32_t kLensMinPairs = 7;
// What one more parameter must buy in the whitened cost, in units of the
// noise scale: a term that pure noise would earn once in a few thousand
// fits (the cost's drop is chi-square with one degree of freedom there).
constexpr double kLensPenalty = 12.0;
// ...and each further lens term once a lens is shown: real lenses have
// them, and their priors hold them where the pairs say little.
constexpr double kFurtherTermPenalty = 3.0;
// A fixed master's two coefficients of opposite signs (barrel near the
// middle turning back towards the corners, a moustache lens) cost no more
// than the first: wide lenses have that shape, and 8 ground pairs show it
// barely above the clicks' noise while it bends the picture beyond them.
// Noise draws the shape too, so the lens must still be shown (12 over the
// plain fit, as one term).
constexpr double kMoustachePenalty = 0.0;
// Two terms shaped as published wide lenses are must earn only this much
// over the plain fit where the clicks scatter as assumed: the lens's prior
// puts real lenses in that small part of the terms' plane, noise draws
// shapes of every sign and size. The shape at the corner: k1 r^2 from
// kMostBarrel to 0, k2 r^4 bending it back by at most kMostBendBack times.
constexpr double kRealShapePenalty = 6.0;
constexpr double kMostBarrel = -0.45;
constexpr double kMostBendBack = 2.0;
// A fit must keep this many degrees of freedom.
constexpr int32_t kMinDegreesOfFreedom = 3;
constexpr int32_t kLadderIterations = 40;
constexpr int32_t kFamilyIterations = 6;
// Trials one ladder makes at most, and a search in all.
constexpr int32_t kMaxLadder = 4;
constexpr int32_t kMaxTrials = 3 + 2 * kMaxLadder;
// Spread: a fisheye's pairs away from the centre must leave no gap in
// azimuth larger than this (pairs on one side cannot tell a lens from the
// map), for the circle centre's shift a smaller one; a fixed master's (of
// which a tilted camera sees the ground in the lower part only) must span
// these shares of the picture's width and height.
constexpr double kMaxAzimuthGapDeg = 160.0;
constexpr double kMaxAzimuthGapShiftDeg = 120.0;
// The circle centre's shift needs more pairs than the curve's terms: with
// 8 pairs and clicks looser than assumed it bends round their noise on a
// lens that is as configured, and real lenses gain nothing from it there.
constexpr int32_t kShiftMinPairs = 9;
constexpr double kWidthSpanShare = 0.45;
constexpr double kHeightSpanShare = 0.4;
// ... and reach out and spread radially over these shares of the picture's
// corner radius (fisheye: of the circle's radius).
constexpr double kNearShare = 0.25;
constexpr double kReachShare = 0.5;
constexpr double kRadialSpreadShare = 0.3;
// Where a fisheye family's scale is first matched to the configured curve.
constexpr double kFamilyMatchRho = 0.75;

// A pair of the best plain fit whose whitened cost is above this (five
// times its expected scatter) may be a mis-click that hides a lens: the
// lens is then judged without it too.
constexpr double kSuspectCost = 25.0;
// The noise scale counts as estimated (and is widened, fully one above
// this) from this multiple of the clicks' expected scatter: below, a lens's
// own small misfit.
constexpr double kEstimatedFrom = 1.5;
// The median of a pair's whitened cost (chi-square with two degrees of
// freedom) on clicks as good as assumed; a larger one scales the above, up
// to clicks twice as loose (beyond, it is a lens's misfit, not the clicks').
constexpr double kPairCostMedian = 1.386;
constexpr double kMaxSuspectSpread = 4.0;

// The plain fits' cost per degree of freedom (in units of the clicks'
// expected scatter) from which a lens may hide behind a mis-click.
constexpr double kHidingMisfit = 4.0;

struct Trial {
    Model m;
    double cost;  // whitened
    int32_t params;
    bool ok;
};

bool moustache_shaped(const Model &m) {
    return m.lens.kind == kLensRadial && m.lens.count == 2 && m.lens.term[kTermK1] < 0 &&
           m.lens.term[kTermK2] > 0;
}

// Whether a fixed master's two terms have a real wide lens's shape at the
// picture's corner (barrel through moustache, see kRealShapePenalty).
bool real_lens_shaped(const Model &m) {
    if (!moustache_shaped(m)) return false;
    const double r2 = m.prior_corner_r2;
    const double a1 = m.lens.term[kTermK1] * r2, a2 = m.lens.term[kTermK2] * r2 * r2;
    return a1 < 0 && a1 >= kMostBarrel && a2 <= -kMostBendBack * a1;
}

double trial_criterion(const Trial &t, double noise_scale) {
    const double c = lens_criterion(t.cost, t.params, t.m.lens.count, noise_scale);
    if (noise_scale < kEstimatedFrom && real_lens_shaped(t.m)) {
        return c + kRealShapePenalty - kLensPenalty - kFurtherTermPenalty;
    }
    if (moustache_shaped(t.m)) {
        return c + kMoustachePenalty - kFurtherTermPenalty;
    }
    return c;
}

double criterion_cost(const PairSet &pairs, const Selection &sel, const Model &m) {
    return fit_cost(pairs, sel, m);
}

// The distortion centre's corner radius in lens-input units.
double reference_radius(const Optics &o) {
    if (o.master_kind == kMasterFisheye) return 1.0;
    const double corners[4][2] = {
        {0, 0}, {o.picture_width, 0}, {0, o.picture_height}, {o.picture_width, o.picture_height}};
    double r = 0;
    for (const auto &c : corners) {
        double in[2];
        lens_input(o, c[0], c[1], in);
        const double d = std::sqrt(in[0] * in[0] + in[1] * in[1]);
        if (d > r) r = d;
    }
    return r > 0 ? r : 1.0;
}

// The largest gap in degrees between the azimuths of the pairs away from
// the centre (360 with fewer than two of them).
double largest_azimuth_gap(const PairSet &pairs, const Selection &sel, double near, double *reach,
                           double *spread) {
    double az[kMaxPairs];
    int32_t n = 0;
    double lo = 1e300, hi = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const double *in = pairs.lens_in[i];
        const double r = std::sqrt(in[0] * in[0] + in[1] * in[1]);
        if (r < lo) lo = r;
        if (r > hi) hi = r;
        if (r <= near) continue;
        double a = portable::atan2(in[1], in[0]) * kDegPerRad;
        if (a < 0) a += 360;
        // Insertion into the sorted list.
        int32_t k = n++;
        while (k > 0 && az[k - 1] > a) {
            az[k] = az[k - 1];
            --k;
        }
        az[k] = a;
    }
    *reach = hi;
    *spread = hi - lo;
    if (n < 2) return 360;
    double gap = az[0] + 360 - az[n - 1];
    for (int32_t k = 1; k < n; ++k) {
        if (az[k] - az[k - 1] > gap) gap = az[k] - az[k - 1];
    }
    return gap;
}

int32_t dof_of(const Selection &sel, int32_t params) {
    return 2 * sel.count - params;
}

void run_trial(const PairSet &pairs, const Selection &sel, Trial *t) {
    t->ok = false;
    t->params = effective_param_count(t->m);
    if (dof_of(sel, t->params) < kMinDegreesOfFreedom) return;
    if (refine(pairs, sel, &t->m, kLadderIterations) < 0) return;
    t->m.lens.count = lens_free_count(t->m);
    LensTerms lens;
    model_lens(t->m, nullptr, &lens);
    if (!lens_plausible(pairs.optics, lens)) return;
    t->cost = criterion_cost(pairs, sel, t->m);
    t->ok = t->cost >= 0;
}

// Each selected pair's whitened cost under a fitted model.
int32_t pair_costs(const PairSet &pairs, const Selection &sel, const Model &m, double *out) {
    int32_t n = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        Selection one{};
        one.use[i] = true;
        one.count = 1;
        out[n++] = fit_cost(pairs, one, m);
    }
    return n;
}

// The noise scale: the smallest cost per degree of freedom of the fits,
// never below the clicks' expected scatter (1 in whitened units). Where the
// pairs scatter more than that the scale is an estimate from few degrees
// of freedom (and the least of several): it is widened as an F test's
// bound is over the chi-square one, from 1.5 times the expected scatter on
// and fully from 2.5 times.
double noise_scale_of(const Selection &sel, const Trial *trials, int32_t count) {
    double scale = 1e300;
    int32_t dof_at = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!trials[k].ok) continue;
        const int32_t dof = dof_of(sel, trials[k].params);
        if (dof < 2) continue;
        const double s = trials[k].cost / dof;
        if (s < scale) {
            scale = s;
            dof_at = dof;
        }
    }
    if (!(scale > 1) || !(scale < 1e300)) return 1.0;
    const double over = scale - kEstimatedFrom;
    const double estimated = over < 0 ? 0.0 : (over < 1 ? over : 1.0);
    return scale * (1 + estimated * (kLensPenalty + 1) / (2 * dof_at));
}

void plain_trials(const PairSet &pairs, const Selection &sel, const PlainFits &plain, Trial *out) {
    for (int c = 0; c < 3; ++c) {
        out[c].ok = false;
        if (!plain.ok[c]) continue;
        out[c].m = *plain.model[c];
        out[c].params = effective_param_count(out[c].m);
        out[c].cost = criterion_cost(pairs, sel, out[c].m);
        out[c].ok = out[c].cost >= 0;
    }
}

double best_criterion(const Trial *trials, int32_t count, double scale, int32_t *at) {
    double best = -1;
    *at = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (!trials[k].ok) continue;
        const double c = trial_criterion(trials[k], scale);
        if (*at < 0 || c < best) {
            best = c;
            *at = k;
        }
    }
    return best;
}

// The terms added one at a time onto base; returns the trials made.
int32_t ladder(const PairSet &pairs, const Selection &sel, const Model &base, int32_t support,
               bool shift_allowed, Trial *out) {
    int32_t n = 0;
    if (pairs.master_kind == kMasterFixed) {
        Trial t{};
        t.m = base;
        t.m.lens = LensTerms{kLensRadial, kFamilyNone, 1, {0, 0, 0, 0, 0}};
        t.m.lens_free = 1 << kTermK1;
        set_lens_priors(pairs.optics, &t.m);
        run_trial(pairs, sel, &t);
        out[n++] = t;
        if (support >= 2 && t.ok) {
            t.m.lens_free |= 1 << kTermK2;
            run_trial(pairs, sel, &t);
            out[n++] = t;
        }
        return n;
    }
    // The family whose scaled curve fits best after a few steps (a cheap
    // look at each), then that one to the end.
    Model best{};
    double best_cost = -1;
    for (int32_t family = 1; family <= kFamilyCount; ++family) {
        Model m = base;
        m.lens = LensTerms{kLensFisheyeCurve, family, 1, {0, 0, 0, 0, 0}};
        m.lens.term[kTermScale] = family_scale_through(pairs.optics, family, kFamilyMatchRho);
        m.lens_free = 1 << kTermScale;
        set_lens_priors(pairs.optics, &m);
        const double c = refine(pairs, sel, &m, kFamilyIterations);
        LensTerms lens;
        model_lens(m, nullptr, &lens);
        if (c < 0 || !lens_plausible(pairs.optics, lens)) continue;
        if (best_cost < 0 || c < best_cost) {
            best = m;
            best_cost = c;
        }
    }
    if (best_cost < 0) return 0;
    Trial first{};
    first.m = best;
    run_trial(pairs, sel, &first);
    if (!first.ok) return 0;
    out[n++] = first;
    // Further terms only where the family's curve fits better than the
    // configured one at all: otherwise they could only fit the noise.
    if (!(first.cost < fit_cost(pairs, sel, base))) return n;
    const int32_t shape_terms[2] = {kTermT1, kTermT2};
    for (int32_t k = 0; k < 2 && support >= 2 + k; ++k) {
        Trial t = out[n - 1];
        if (!t.ok) break;
        t.m.lens_free |= 1 << shape_terms[k];
        run_trial(pairs, sel, &t);
        out[n++] = t;
    }
    if (shift_allowed) {
        int32_t at = -1;
        best_criterion(out, n, noise_scale_of(sel, out, n), &at);
        if (at >= 0) {
            Trial t = out[at];
            t.m.lens_free |= (1 << kTermShiftX) | (1 << kTermShiftY);
            run_trial(pairs, sel, &t);
            out[n++] = t;
        }
    }
    return n;
}

// The shares of the picture's width and height the fixed master's pairs span.
void picture_span(const PairSet &pairs, const Selection &sel, double *width, double *height) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        for (int k = 0; k < 2; ++k) {
            if (pairs.lens_in[i][k] < lo[k]) lo[k] = pairs.lens_in[i][k];
            if (pairs.lens_in[i][k] > hi[k]) hi[k] = pairs.lens_in[i][k];
        }
    }
    const Optics &o = pairs.optics;
    double top_left[2], bottom_right[2];
    lens_input(o, 0, 0, top_left);
    lens_input(o, o.picture_width, o.picture_height, bottom_right);
    const double w = bottom_right[0] - top_left[0], h = bottom_right[1] - top_left[1];
    *width = w > 0 ? (hi[0] - lo[0]) / w : 0;
    *height = h > 0 ? (hi[1] - lo[1]) / h : 0;
}

}  // namespace

int32_t lens_terms_supported(const PairSet &pairs, const Selection &sel) {
    if (sel.count < kLensMinPairs) return 0;
    const double r_ref = reference_radius(pairs.optics);
    double reach = 0, spread = 0;
    const double gap = largest_azimuth_gap(pairs, sel, kNearShare * r_ref, &reach, &spread);
    if (reach < kReachShare * r_ref || spread < kRadialSpreadShare * r_ref) return 0;
    if (pairs.master_kind == kMasterFixed) {
        double width = 0, height = 0;
        picture_span(pairs, sel, &width, &height);
        if (width < kWidthSpanShare || height < kHeightSpanShare) return 0;
        return 2;
    }
    if (gap > kMaxAzimuthGapDeg) return 0;
    if (sel.count < 8) return 2;
    if (sel.count < kShiftMinPairs) return 3;
    return gap <= kMaxAzimuthGapShiftDeg ? 5 : 3;
}

double lens_criterion(double cost, int32_t params, int32_t lens_terms, double noise_scale) {
    const int32_t further = lens_terms > 1 ? lens_terms - 1 : 0;
    return cost / noise_scale + kLensPenalty * (params - further) + kFurtherTermPenalty * further;
}

LensStart choose_lens(const PairSet &pairs, const Selection &sel, const PlainFits &plain,
                      LensFindings *findings) {
    for (double &s : findings->score) s = -1;
    findings->supported = 0;
    findings->criterion = kLensCriterionNone;
    const int32_t support = lens_terms_supported(pairs, sel);
    if (support == 0) return no_lens_start();
    findings->supported = 1;
    findings->criterion = kLensCriterionInformation;

    Trial trials[kMaxTrials];
    plain_trials(pairs, sel, plain, trials);
    // The lens onto the rotation (a dome at the master's place) and onto the
    // plain model that fits best of the others (a dome away from it).
    int32_t other = -1;
    best_criterion(trials + 1, 2, noise_scale_of(sel, trials, 3), &other);
    int32_t made = 0;
    const int32_t bases[2] = {0, other < 0 ? -1 : 1 + other};
    for (int32_t b : bases) {
        if (b < 0 || !trials[b].ok) continue;
        made += ladder(pairs, sel, trials[b].m, support, support >= 5, trials + 3 + made);
    }
    const int32_t total = 3 + made;
    const double scale = noise_scale_of(sel, trials, total);
    int32_t best_plain = -1, best_lens = -1;
    const double plain_score = best_criterion(trials, 3, scale, &best_plain);
    best_criterion(trials + 3, made, scale, &best_lens);
    findings->score[0] = plain_score;
    for (int32_t k = 3; k < total; ++k) {
        if (!trials[k].ok) continue;
        const double c = trial_criterion(trials[k], scale);
        double &s = findings->score[trials[k].m.lens.count];
        if (s < 0 || c < s) s = c;
    }
    if (best_lens < 0) return no_lens_start();
    const Trial &chosen = trials[3 + best_lens];
    const double lens_score = trial_criterion(chosen, scale);
    if (best_plain >= 0 && !(lens_score < plain_score)) return no_lens_start();
    LensStart start;
    model_lens(chosen.m, nullptr, &start.terms);
    start.free = chosen.m.lens_free;
    return start;
}

int32_t lens_suspect_pair(const PairSet &pairs, const Selection &sel, const PlainFits &plain) {
    Trial trials[3];
    plain_trials(pairs, sel, plain, trials);
    int32_t at = -1;
    best_criterion(trials, 3, noise_scale_of(sel, trials, 3), &at);
    if (at < 0) return -1;
    // The worst pair by its whitened cost alone, against the pairs' median
    // (as two whitened residuals scatter: 1.39 on clicks as good as assumed).
    double costs[kMaxPairs];
    const int32_t m = pair_costs(pairs, sel, trials[at].m, costs);
    int32_t worst = -1;
    double worst_cost = 0;
    for (int32_t i = 0, k = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        if (worst < 0 || costs[k] > worst_cost) {
            worst_cost = costs[k];
            worst = i;
        }
        ++k;
    }
    median_in_place(costs, m);
    double spread = m > 0 ? costs[m / 2] / kPairCostMedian : 1.0;
    if (spread < 1) spread = 1;
    if (spread > kMaxSuspectSpread) spread = kMaxSuspectSpread;
    return worst_cost > kSuspectCost * spread ? worst : -1;
}

bool plain_fits_miss_pairs(const PairSet &pairs, const Selection &sel, const PlainFits &plain) {
    Trial trials[3];
    plain_trials(pairs, sel, plain, trials);
    double least = -1;
    for (const Trial &t : trials) {
        const int32_t dof = dof_of(sel, t.params);
        if (!t.ok || dof < kMinDegreesOfFreedom) continue;
        const double s = t.cost / dof;
        if (least < 0 || s < least) least = s;
    }
    return least > kHidingMisfit;
}

double lens_payoff(const LensFindings &findings) {
    if (findings.score[0] < 0) return 0;
    double best = -1;
    for (int32_t k = 1; k <= kLensTermCount; ++k) {
        if (findings.score[k] >= 0 && (best < 0 || findings.score[k] < best))
            best = findings.score[k];
    }
    return best < 0 ? 0 : findings.score[0] - best;
}

bool lens_still_shown(const PairSet &pairs, const Selection &sel, const Model &with_lens,
                      const PlainFits &plain) {
    Trial trials[4];
    plain_trials(pairs, sel, plain, trials);
    trials[3].m = with_lens;
    trials[3].params = effective_param_count(with_lens);
    trials[3].cost = criterion_cost(pairs, sel, with_lens);
    trials[3].ok = trials[3].cost >= 0;
    if (!trials[3].ok) return false;
    const double scale = noise_scale_of(sel, trials, 4);
    int32_t at = -1;
    const double plain_score = best_criterion(trials, 3, scale, &at);
    return at < 0 || trial_criterion(trials[3], scale) < plain_score;
}

}  // namespace fptz_ext
