#include "analysis.h"

#include <algorithm>

#include "angles.h"
#include "errors.h"
#include "reference_frame.h"
#include "weak_spots.h"

namespace fptz_tool {

namespace {

std::vector<Pair> without(const std::vector<Pair> &pairs, const std::vector<int> &dropped) {
    std::vector<Pair> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (std::find(dropped.begin(), dropped.end(), static_cast<int>(i)) == dropped.end()) {
            kept.push_back(pairs[i]);
        }
    }
    return kept;
}

double prediction_error(Instance &inst, const Block &block, const Pair &p) {
    const LocateOutcome at = inst.locate_point(block, p.x, p.y);
    return angle_between_deg(at.pan, at.tilt, p.pan, p.tilt);
}

void locate_pairs(Instance &inst, Analysis *a) {
    for (PairRow &row : a->rows) {
        row.at = inst.locate_point(a->block, row.pair.x, row.pair.y);
        row.located = row.at.rc == QZFPTZ_OK;
        row.err_pan = pan_difference_deg(row.at.pan, row.pair.pan);
        row.err_tilt = (row.at.tilt - row.pair.tilt) / 10.0;
        row.err = angle_between_deg(row.at.pan, row.at.tilt, row.pair.pan, row.pair.tilt);
    }
}

void leave_one_out(Instance &inst, const std::vector<Pair> &pairs, Analysis *a) {
    if (pairs.size() < 2) return;
    for (size_t i = 0; i < pairs.size(); ++i) {
        Block block;
        const int32_t rc = inst.calibrate(without(pairs, {static_cast<int>(i)}), &block);
        PairRow &row = a->rows[i];
        if (rc == QZFPTZ_OK) {
            row.loo = true;
            row.loo_err = prediction_error(inst, block, pairs[i]);
        } else {
            row.loo_rejected = true;
        }
    }
}

// Drops the pair with the largest recomputed share until the library
// accepts, keeping at least half of the pairs and at least three.
void find_drop_set(Instance &inst, const std::vector<Pair> &pairs, const FixedFrame &frame,
                   Analysis *a) {
    const size_t keep_at_least = std::max<size_t>(3, (pairs.size() + 1) / 2);
    std::vector<int> dropped;
    while (pairs.size() - dropped.size() > keep_at_least) {
        const std::vector<Pair> kept = without(pairs, dropped);
        const Refit fit = refit_fixed(fixed_model_input(frame, kept));
        size_t worst = 0;
        for (size_t k = 1; k < fit.shares.size(); ++k) {
            if (fit.shares[k] > fit.shares[worst]) worst = k;
        }
        // Back from the kept list to the file's numbering.
        int original = -1;
        for (size_t i = 0, k = 0; i < pairs.size(); ++i) {
            if (std::find(dropped.begin(), dropped.end(), static_cast<int>(i)) != dropped.end()) {
                continue;
            }
            if (k++ == worst) {
                original = static_cast<int>(i);
                break;
            }
        }
        dropped.push_back(original);
        Block block;
        if (inst.calibrate(without(pairs, dropped), &block) == QZFPTZ_OK) {
            a->drop_set_passes = true;
            a->drop_block = block;
            break;
        }
    }
    std::sort(dropped.begin(), dropped.end());
    a->drop_set = dropped;
}

void summarise(Analysis *a) {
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

void flag_pairs(Analysis *a) {
    for (PairRow &row : a->rows) {
        if (!row.loo) continue;
        if (a->accepted()) {
            row.flagged = row.loo_err > kFlagRatio * a->median_loo && row.loo_err > kFlagMinDegrees;
        } else {
            // Without it the library accepts the fit, and that fit misses it.
            row.flagged = row.loo_err > kFlagMinDegrees;
        }
    }
}

}  // namespace

Analysis analyse(Instance &inst, const std::vector<Pair> &pairs) {
    Analysis a;
    a.fisheye = inst.fisheye();
    for (size_t i = 0; i < pairs.size(); ++i) {
        PairRow row;
        row.pair = pairs[i];
        row.index = static_cast<int>(i) + 1;
        a.rows.push_back(row);
    }
    a.rc = inst.calibrate(pairs, &a.block);
    if (a.rc == QZFPTZ_ERR_PARAM) {
        throw InputError(
            "the library refused the calibration (QZFPTZ_ERR_PARAM): the pair count "
            "or the configuration has no meaningful answer");
    }
    if (a.rc != QZFPTZ_OK && a.rc != QZFPTZ_ERR_CALIBRATION) {
        throw std::runtime_error("QZFPTZ_Cali returned " + std::to_string(a.rc));
    }
    if (a.accepted()) locate_pairs(inst, &a);
    const FixedFrame frame = fixed_frame(inst.effective(), inst.image_width(), inst.image_height());
    if (!a.fisheye) {
        a.has_refit = true;
        a.refit = refit_fixed(fixed_model_input(frame, pairs));
        for (size_t i = 0; i < pairs.size(); ++i) {
            a.rows[i].share = a.refit.shares[i];
            a.rows[i].ex = a.refit.ex[i];
            a.rows[i].ey = a.refit.ey[i];
        }
    }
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
            a.drop_set_passes =
                inst.calibrate(without(pairs, a.drop_set), &a.drop_block) == QZFPTZ_OK;
        } else {
            find_drop_set(inst, pairs, frame, &a);
        }
        for (int i : a.drop_set) a.rows[static_cast<size_t>(i)].dropped = true;
    }
    summarise(&a);
    flag_pairs(&a);
    a.warnings = weak_spots(inst, pairs, a);
    return a;
}

}  // namespace fptz_tool
