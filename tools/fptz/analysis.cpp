/*
 * Calibrates an installation from its point pairs and judges how well each pair agrees with the
 * others. analyse drives the work: it fits all pairs, measures each pair against a fit made
 * without it, looks for pairs whose removal turns a rejected fit into an accepted one, then
 * summarises and flags. Everything gathers in one Analysis whose rows follow the input order, so a
 * pair's position is also its row's position. Flagging reads the leave-one-out errors, the drop
 * set and the flag floor, so these must be filled in first. A floor that arrives later through
 * take_extension_floor repeats only the flagging.
 */
#include "analysis.h"

#include <algorithm>

#include "angles.h"
#include "errors.h"
#include "weak_spots.h"

namespace fptz_tool {

namespace {

// QZFPTZ_Cali's return code; *block receives the block (empty on failure).
int32_t cali(Installation &inst, const std::vector<Pair> &pairs, Block *block) {
    const qzfptz::Result<Block> r = inst.calibrate(pairs);
    *block = r.value;
    return status_code(r.status);
}

// dropped holds zero-based positions in pairs. The kept pairs close up: five pairs without {1, 3}
// leave the old 0, 2 and 4 at positions 0, 1 and 2, so a position in the result no longer names an
// input pair.
std::vector<Pair> without(const std::vector<Pair> &pairs, const std::vector<int> &dropped) {
    std::vector<Pair> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (std::find(dropped.begin(), dropped.end(), static_cast<int>(i)) == dropped.end()) {
            kept.push_back(pairs[i]);
        }
    }
    return kept;
}

// Degrees between where the block aims the dome for the pair's image point and the pan and tilt
// recorded with it. It says most about a pair that had no part in the fit.
double prediction_error(Installation &inst, const Block &block, const Pair &p) {
    const LocateOutcome at = inst.locate_point(block, p.x, p.y);
    return angle_between_deg(at.value.pan, at.value.tilt, p.pan, p.tilt);
}

}  // namespace

void locate_pairs(Installation &inst, Analysis *a) {
    for (PairRow &row : a->rows) {
        row.at = inst.locate_point(a->block, row.pair.x, row.pair.y);
        row.located = row.at.ok();
        row.err_pan = pan_difference_deg(row.at.value.pan, row.pair.pan);
        // Tilts are in tenths of a degree and the sign is kept: 250 located against 245 recorded
        // gives 0.5.
        row.err_tilt = (row.at.value.tilt - row.pair.tilt) / 10.0;
        row.err =
            angle_between_deg(row.at.value.pan, row.at.value.tilt, row.pair.pan, row.pair.tilt);
    }
}

namespace {

// Costs one calibration per pair and sets either loo or loo_rejected on each row. With fewer than
// two pairs nothing would be left to fit, so neither is set.
void leave_one_out(Installation &inst, const std::vector<Pair> &pairs, Analysis *a) {
    if (pairs.size() < 2) return;
    for (size_t i = 0; i < pairs.size(); ++i) {
        Block block;
        const int32_t rc = cali(inst, without(pairs, {static_cast<int>(i)}), &block);
        PairRow &row = a->rows[i];
        if (rc == QZFPTZ_OK) {
            row.loo = true;
            row.loo_err = prediction_error(inst, block, pairs[i]);
        } else {
            row.loo_rejected = true;
        }
    }
}

// Up to this many pairs every removal is tried at each step; above it only
// the pairs with the largest shares, to keep the run short.
constexpr size_t kTryEveryPairUpTo = 24;
constexpr size_t kCandidatesAbove = 4;

// Unlike without, the mask keeps the original positions: n = 5 with {1, 3} gives 0, 1, 0, 1, 0.
// The report of a masked fit can therefore still be read by input position.
std::vector<uint8_t> mask_of(size_t n, const std::vector<int> &dropped) {
    std::vector<uint8_t> mask(n, 0);
    for (int i : dropped) mask[static_cast<size_t>(i)] = 1;
    return mask;
}

// Removes, one at a time, the pair whose removal lowers the library's
// residual sum most, until the library accepts; keeps at least half of
// the pairs and at least three. One wrong pair pulls the whole fit off, so
// the largest share alone need not be the pair to remove.
void find_drop_set(Installation &inst, const std::vector<Pair> &pairs, Analysis *a) {
    // Half is rounded up: 10 pairs keep at least 5, 7 keep 4, and 5 keep 3. With three pairs or
    // fewer the loop never starts and the drop set stays empty.
    const size_t keep_at_least = std::max<size_t>(3, (pairs.size() + 1) / 2);
    std::vector<int> dropped;
    while (pairs.size() - dropped.size() > keep_at_least) {
        std::vector<int> remaining;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (std::find(dropped.begin(), dropped.end(), static_cast<int>(i)) == dropped.end()) {
                remaining.push_back(static_cast<int>(i));
            }
        }
        std::vector<int> candidates = remaining;
        if (remaining.size() > kTryEveryPairUpTo) {
            const ExtRun fit = inst.core_fit(pairs, mask_of(pairs.size(), dropped));
            std::vector<size_t> order(remaining.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            // Sorts positions within remaining, not pair positions, hence the double lookup. Equal
            // shares stay in input order, which keeps the choice repeatable. More than 24 entries
            // remain here, so taking the first four stays in bounds.
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                return fit.report.fixed_share[remaining[x]] > fit.report.fixed_share[remaining[y]];
            });
            candidates.clear();
            for (size_t k = 0; k < kCandidatesAbove; ++k) candidates.push_back(remaining[order[k]]);
        }
        int best = -1;
        int64_t best_sum = 0;
        for (int c : candidates) {
            std::vector<int> trial = dropped;
            trial.push_back(c);
            const int64_t sum =
                inst.core_fit(pairs, mask_of(pairs.size(), trial)).report.fixed_residual_sum;
            // The strict comparison lets the earlier candidate win a tie.
            if (best < 0 || sum < best_sum) {
                best = c;
                best_sum = sum;
            }
        }
        // The choice is final: later rounds add to it and never put a pair back, even if this
        // removal was not enough for acceptance.
        dropped.push_back(best);
        Block block;
        if (cali(inst, without(pairs, dropped), &block) == QZFPTZ_OK) {
            a->drop_set_passes = true;
            a->drop_block = block;
            break;
        }
    }
    // Puts the removals in input order. If the limit was reached without acceptance, the set still
    // lists what was tried, and drop_set_passes is not raised.
    std::sort(dropped.begin(), dropped.end());
    a->drop_set = dropped;
}

}  // namespace

// The worst_ fields are zero-based row positions, or -1 when no row has such an error. Testing for
// -1 first also keeps it from being used as an index.
void summarise(Analysis *a) {
    a->worst_err = -1;
    a->worst_loo = -1;
    std::vector<double> errs, loos;
    for (size_t i = 0; i < a->rows.size(); ++i) {
        const PairRow &row = a->rows[i];
        if (row.located) {
            errs.push_back(row.err);
            if (a->worst_err < 0 || row.err > a->rows[a->worst_err].err)
                a->worst_err = static_cast<int>(i);
        }
        if (row.loo) {
            loos.push_back(row.loo_err);
            if (a->worst_loo < 0 || row.loo_err > a->rows[a->worst_loo].loo_err) {
                a->worst_loo = static_cast<int>(i);
            }
        }
    }
    a->median_err = median(errs.data(), static_cast<int>(errs.size()));
    a->median_loo = median(loos.data(), static_cast<int>(loos.size()));
}

// Both limits must be exceeded. The floor keeps tiny errors from standing out when the median is
// close to zero.
bool stands_out(double err, double median_err, double floor_deg) {
    return err > kFlagRatio * median_err && err > floor_deg;
}

namespace {

// After a rejection, loo marks a pair whose removal alone was enough for acceptance. drop_err
// counts only if the drop set passed, because otherwise no block exists to measure it.
void flag_rejected(Analysis *a) {
    // Without it (or without the drop set) the library accepts the fit, and
    // that fit misses it.
    for (PairRow &row : a->rows) {
        row.flagged = (row.loo && row.loo_err > a->flag_floor_deg) ||
                      (row.dropped && a->drop_set_passes && row.drop_err > a->flag_floor_deg);
    }
}

// The library's own flags: by its leave-one-out errors, or for a rejected
// fit by what the fit without the pair does.
void flag_core(Installation &inst, const std::vector<Pair> &pairs, Analysis *a) {
    if (!a->accepted()) {
        flag_rejected(a);
        return;
    }
    flag_by_leave_one_out(
        pairs,
        [&](const std::vector<int> &out, size_t j, double *err) {
            Block block;
            // On refusal *err keeps its old value, and the false result tells the caller not to
            // use it.
            if (cali(inst, without(pairs, out), &block) != QZFPTZ_OK) return false;
            *err = prediction_error(inst, block, pairs[j]);
            return true;
        },
        a);
}

}  // namespace

// A host figure of 2 px gives the same floor as no figure at all, kFlagMinDegrees; 4 px doubles
// it, and anything from 1 px down halves it.
void set_host_floor(const Installation &inst, Analysis *a) {
    const double px = inst.click_accuracy();
    a->noise_px = px > 0 ? px : 2;
    a->noise_source = px > 0 ? QZFPTZ_EXT_NOISE_HOST : QZFPTZ_EXT_NOISE_ASSUMED;
    // As the extension takes a host's figure: in proportion, down to 1 px.
    a->flag_floor_deg = px > 0 ? kFlagMinDegrees * std::max(px, 1.0) / 2 : kFlagMinDegrees;
}

void take_extension_floor(Installation &inst, const std::vector<Pair> &pairs,
                          const QZFPTZ_EXT_REPORT &r, Analysis *a) {
    // Written as a negation so that a NaN floor is turned away along with zero and negative ones.
    if (!(r.flag_floor_deg > 0)) return;
    // Must be taken before the old floor is overwritten. Flagging again can cost many
    // calibrations, so it runs only for a changed floor.
    const bool moved = r.flag_floor_deg != a->flag_floor_deg;
    a->flag_floor_deg = r.flag_floor_deg;
    a->noise_px = r.noise_px;
    a->noise_source = r.noise_source;
    if (moved && a->fit == "core") {
        flag_core(inst, pairs, a);
    }
}

// Flags at most one pair per round, then predicts the others again without the flagged ones, so
// that one bad pair does not make its neighbours look bad. It starts from the stored loo errors
// and clears old flags, so it can be run again with another floor.
void flag_by_leave_one_out(const std::vector<Pair> &pairs, const PredictWithout &predict,
                           Analysis *a) {
    const size_t n = pairs.size();
    std::vector<bool> has(n);
    std::vector<double> err(n);
    for (size_t i = 0; i < n; ++i) {
        has[i] = a->rows[i].loo;
        err[i] = a->rows[i].loo_err;
        a->rows[i].flagged = false;
        a->rows[i].loo_clean = false;
    }
    std::vector<int> flagged;
    // Bounds the flags to about a quarter of the pairs: 10 pairs allow 3 rounds, 3 pairs allow 1.
    for (size_t round = 0; round < n / 4 + 1; ++round) {
        std::vector<double> kept;
        for (size_t i = 0; i < n; ++i) {
            if (has[i] && !a->rows[i].flagged) kept.push_back(err[i]);
        }
        const double m = median(kept.data(), static_cast<int>(kept.size()));
        int worst = -1;
        for (size_t i = 0; i < n; ++i) {
            const double scale = a->rows[i].bound_scale;
            // bound_scale divides only the pair's own error, so a pair with scale 2 needs twice
            // the error to be flagged; the median is taken over unscaled errors.
            if (!has[i] || a->rows[i].flagged ||
                !stands_out(err[i] / scale, m, a->flag_floor_deg)) {
                continue;
            }
            if (worst < 0 || err[i] / scale > err[static_cast<size_t>(worst)] /
                                                  a->rows[static_cast<size_t>(worst)].bound_scale) {
                worst = static_cast<int>(i);
            }
        }
        if (worst < 0) break;
        a->rows[static_cast<size_t>(worst)].flagged = true;
        flagged.push_back(worst);
        for (size_t j = 0; j < n; ++j) {
            if (a->rows[j].flagged) continue;
            std::vector<int> out = flagged;
            out.push_back(static_cast<int>(j));
            // At least one pair must stay in the fit before predict is called. A pair without a
            // new prediction drops out of later medians and cannot be flagged in later rounds.
            has[j] = out.size() < n && predict(out, j, &err[j]);
            a->rows[j].loo_clean = has[j];
            a->rows[j].loo_clean_err = err[j];
        }
    }
}

Analysis analyse(Installation &inst, const std::vector<Pair> &pairs) {
    Analysis a;
    a.fisheye = inst.fisheye();
    for (size_t i = 0; i < pairs.size(); ++i) {
        PairRow row;
        row.pair = pairs[i];
        row.index = static_cast<int>(i) + 1;
        a.rows.push_back(row);
    }
    a.rc = cali(inst, pairs, &a.block);
    // A rejected calibration is a result to be explained and goes on below; only a refused request
    // or an unexpected code ends the analysis.
    if (a.rc == QZFPTZ_ERR_PARAM) {
        throw InputError(
            "the library refused the calibration (QZFPTZ_ERR_PARAM): the pair count "
            "or the configuration has no meaningful answer");
    }
    if (a.rc != QZFPTZ_OK && a.rc != QZFPTZ_ERR_CALIBRATION) {
        throw std::runtime_error("QZFPTZ_Cali returned " + std::to_string(a.rc));
    }
    if (a.accepted()) locate_pairs(inst, &a);
    const ExtRun core_fit = inst.core_fit(pairs);
    if (core_fit.reported()) {
        a.has_report = true;
        a.report = core_fit.report;
        a.has_residual_test = !a.fisheye;
        for (size_t i = 0; i < pairs.size(); ++i) {
            a.rows[i].fit_err = core_fit.report.residual_deg[i];
            if (!a.fisheye) a.rows[i].share = core_fit.report.fixed_share[i];
        }
    }
    // Has to run before the search for a culprit, which reads loo and loo_err.
    leave_one_out(inst, pairs, &a);
    if (!a.accepted()) {
        // One pair whose removal alone makes the fit pass is the likeliest
        // culprit; the one its fit misses most.
        int single = -1;
        for (size_t i = 0; i < a.rows.size(); ++i) {
            if (a.rows[i].loo && (single < 0 || a.rows[i].loo_err > a.rows[single].loo_err)) {
                single = static_cast<int>(i);
            }
        }
        if (single >= 0) {
            a.drop_set = {single};
            // Fits once more because leave_one_out keeps only the errors, not the blocks.
            a.drop_set_passes = cali(inst, without(pairs, a.drop_set), &a.drop_block) == QZFPTZ_OK;
        } else {
            find_drop_set(inst, pairs, &a);
        }
        for (int i : a.drop_set) {
            PairRow &row = a.rows[static_cast<size_t>(i)];
            row.dropped = true;
            if (a.drop_set_passes) row.drop_err = prediction_error(inst, a.drop_block, row.pair);
        }
    }
    summarise(&a);
    set_host_floor(inst, &a);
    flag_core(inst, pairs, &a);
    a.warnings = weak_spots(inst, pairs, a);
    return a;
}

}  // namespace fptz_tool
