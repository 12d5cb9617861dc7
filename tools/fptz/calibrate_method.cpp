/*
 * Chooses which fit's block a calibration uses and moves the analysis over to it. apply_method
 * checks the requested name and makes the fit; for "auto" it hands over to auto_method, which
 * weighs the library's best block against the extension's fit by their leave-one-out errors and
 * records the reason. use_method_block then takes that outcome, resets what the rows held for the
 * previous fit, and locates, predicts and flags the pairs again. It must run after apply_method
 * and on the same pairs, since rows, reports and pair numbers are matched by position.
 */
#include "calibrate_method.h"

#include <algorithm>

#include "angles.h"
#include "errors.h"
#include "fisheye_method.h"
#include "fit_rotation.h"
#include "format_text.h"

namespace fptz_tool {

namespace {

// Takes 0-based positions and keeps the order of the rest: four pairs without {1} leave the old 0,
// 2 and 3. Later pairs move up, so callers look up the pair being judged in the full list, not in
// this one.
std::vector<Pair> without(const std::vector<Pair> &pairs, const std::vector<int> &out) {
    std::vector<Pair> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (std::find(out.begin(), out.end(), static_cast<int>(i)) == out.end()) {
            kept.push_back(pairs[i]);
        }
    }
    return kept;
}

double point_error(Installation &inst, const Block &block, const Pair &p) {
    const LocateOutcome at = inst.locate_point(block, p.x, p.y);
    return angle_between_deg(at.value.pan, at.value.tilt, p.pan, p.tilt);
}

// The median of the extension's leave-one-out errors over the pairs it used.
double planar_loo_median(const ExtRun &run) {
    std::vector<double> errors;
    for (int32_t i = 0; i < run.report.count; ++i) {
        // Skips the pair the fit left out, pairs off the ground and negative entries, which mark a
        // missing error; counting them would distort the median the methods are compared by. With
        // nothing left the result is -1, read by the caller as "no figure".
        if (i != run.report.left_out && run.report.off_ground[i] == 0 &&
            run.report.loo_deg[i] >= 0) {
            errors.push_back(run.report.loo_deg[i]);
        }
    }
    if (errors.empty()) return -1;
    return median(errors.data(), static_cast<int>(errors.size()));
}

std::string left_out_text(const ExtRun &run) {
    if (run.report.left_out < 0) return "";
    // left_out is 0-based and negative when no pair was left out; the text counts from 1, as the
    // rows do.
    return format_text("; it left pair %d out as wrong", run.report.left_out + 1);
}

// The extension's fit with its own choice of model.
ExtRun planar_fit(Installation &inst, const std::vector<Pair> &pairs, double height) {
    // No flags are passed here, so the fit may leave a pair out, unlike the refits in
    // use_method_block, which ask for all pairs to be kept.
    return inst.ext_calibrate(pairs, QZFPTZ_EXT_MODEL_AUTO, 0, height);
}

}  // namespace

// Fits both sides, reduces each to one error figure in degrees where -1 means none, and lets the
// library's block win only by a margin. When neither side fits, the outcome comes back with fitted
// false and a reason instead of an exception.
MethodOutcome auto_method(Installation &inst, const std::vector<Pair> &pairs, double height) {
    MethodOutcome out;
    MethodOutcome *m = &out;
    // The core library's best block first.
    std::string core = "core";
    double core_loo = -1;
    std::string core_why;
    Block core_block;
    // The library's own matrix or pinhole is fitted first in every case: it is the fallback when
    // the rotation cannot be made.
    bool core_fitted = fisheye_block(inst, pairs, FisheyeMethod::core, &core_block);
    if (inst.fisheye()) {
        const MethodChoice c = choose_fisheye_method(inst, pairs);
        m->loo_core = c.loo_core;
        m->loo_rotation = c.loo_rotation;
        core = method_name(c.method);
        // The figure must belong to the method chosen, because it stands for that block in the
        // comparison with the extension below.
        core_loo = c.method == FisheyeMethod::rotation ? c.loo_rotation : c.loo_core;
        core_why = c.why;
        Block rotation;
        if (c.method == FisheyeMethod::rotation) {
            if (fisheye_block(inst, pairs, FisheyeMethod::rotation, &rotation)) {
                core_block = rotation;
                core_fitted = true;
            } else {
                // The library's block goes on to be judged (and reported
                // degenerate) as any other.
                core = "core";
                // Forgets the rotation's figure, since that block does not exist. With -1 the
                // library's block cannot win below, so it is used only if the extension fits
                // nothing.
                core_loo = -1;
                core_why = "the pairs do not fix a rotation (fewer than two directions)";
            }
        }
    } else if (core_fitted && pairs.size() >= 2) {
        m->loo_core = loo_median_deg(inst, pairs, FisheyeMethod::core);
        core_loo = m->loo_core;
    }
    m->planar = planar_fit(inst, pairs, height);
    m->mount_height_m = height;
    m->loo_planar = m->planar.ok() ? planar_loo_median(m->planar) : -1;
    // Without a leave-one-out error of its own (a model that few pairs fit
    // exactly), the extension's fit is judged by the error it expects.
    double planar_figure = m->loo_planar;
    // This figure is an expected error over the view, not a measured median; the texts below word
    // the two cases differently for that reason.
    if (planar_figure < 0 && m->planar.ok()) planar_figure = m->planar.report.expected_error_deg;
    // A library block needs a figure of its own to win. If the extension has none, that is enough;
    // otherwise it must be below the margin: 0.6 against 1.0 wins only if kCoreBlockMargin is
    // above 0.6. An exact tie with the bound goes to the extension.
    const bool core_better = core_fitted && core_loo >= 0 &&
                             (planar_figure < 0 || core_loo < kCoreBlockMargin * planar_figure);
    const bool planar_better = m->planar.ok() && !core_better;
    if (planar_better) {
        m->name = "planar";
        m->fitted = true;
        m->block = m->planar.block;
        // Tested before the missing-figure cases, because without a library block there is nothing
        // to compare and core_loo would be quoted as -1.
        if (!core_fitted) {
            m->why = std::string(inst.fisheye()
                                     ? "the library's fits give no block for these pairs"
                                     : "the library refuses these pairs (its residual test)") +
                     "; the extension's " + ext_model_name(m->planar.report.model) +
                     " model fits them" + left_out_text(m->planar);
        } else if (m->loo_planar < 0 && core_loo < 0) {
            m->why = format_text(
                "neither the extension's %s model nor the library's %s block has a "
                "leave-one-out error with these few pairs; the extension's fit is the one "
                "judged by its residuals (it expects %.2f deg over the view)%s",
                ext_model_name(m->planar.report.model), core.c_str(), planar_figure,
                left_out_text(m->planar).c_str());
        } else if (m->loo_planar < 0) {
            m->why = format_text(
                "the extension's %s model has no leave-one-out error with these few pairs, and "
                "the library's %s block predicts each pair from the others no better than "
                "%.0f%% of the error the extension expects over the view (median %.2f deg "
                "against %.2f deg)%s",
                ext_model_name(m->planar.report.model), core.c_str(), 100 * kCoreBlockMargin,
                core_loo, planar_figure, left_out_text(m->planar).c_str());
        } else {
            m->why = format_text(
                "the extension's %s model predicts each pair from the others as well or better "
                "(median %.2f deg against %.2f deg for the library's %s block, which would have "
                "to be below %.0f%% of it); fptz simulate shows the extension's fit pointing "
                "best wherever the dome is mounted%s",
                ext_model_name(m->planar.report.model), m->loo_planar, core_loo, core.c_str(),
                100 * kCoreBlockMargin, left_out_text(m->planar).c_str());
        }
        return out;
    }
    // Reached when the library's block won or when the extension has no fit. In the second case
    // core_fitted may be false too, and the caller must check fitted before using the block.
    m->name = core;
    m->fitted = core_fitted;
    m->block = core_block;
    if (!m->planar.ok()) {
        m->why = format_text(
            "the extension fits no model to these pairs (QZFPTZ_EXT_Calibrate "
            "returned %d); %s",
            m->planar.rc, core_why.empty() ? "the library's fit" : core_why.c_str());
    } else {
        m->why = format_text(
            "the library's %s block predicts each pair from the others clearly better: a "
            "median %.2f deg against %.2f deg %s for the extension's %s model",
            core.c_str(), core_loo, planar_figure,
            m->loo_planar < 0 ? "expected over the view" : "predicting each from the others",
            ext_model_name(m->planar.report.model));
        if (!core_why.empty()) m->why += "; " + core_why;
    }
    return out;
}

const std::string &method_help() {
    static const std::string help =
        "auto (default), core (the library's fit), rotation (fisheye: the proper rotation "
        "between the rays, a 72-byte block) or planar (the extension's fit, a block for "
        "QZFPTZ_EXT_Locate); auto takes the extension's fit unless the library's best block (for "
        "a fisheye the rotation unless the library's matrix predicts the pairs clearly better) "
        "predicts the pairs from each other clearly better, and says why";
    return help;
}

// Returns the chosen method's name, block and reason without changing the analysis. A name that
// cannot be used raises InputError before a fit is made; a fit that fails is reported through
// fitted instead.
MethodOutcome apply_method(const std::string &requested, Installation &inst,
                           const std::vector<Pair> &pairs, const Analysis &a,
                           double mount_height_m) {
    MethodOutcome m;
    const bool fisheye = inst.fisheye();
    // An empty request means the default; the checks below use the resolved name.
    const std::string name = requested.empty() ? std::string(kDefaultMethod) : requested;
    if (name == "rotation" && !fisheye) {
        throw InputError(
            "--method rotation is for a fisheye master; a fixed master takes auto, core "
            "or planar");
    }
    if (name == "converged") {
        throw InputError(
            "--method converged is gone: the extension's fit (--method planar) fits the fixed "
            "master's pinhole to convergence without the block's integers, and points better");
    }
    if (name != "auto" && name != "core" && name != "rotation" && name != "planar") {
        throw InputError("--method takes auto, core, rotation (fisheye) or planar, not \"" +
                         requested + "\"");
    }
    if (name == "auto") return auto_method(inst, pairs, mount_height_m);
    m.name = name;
    if (name == "core") {
        // Nothing is fitted again: the analysis already holds the library's verdict and block.
        m.fitted = a.accepted();
        m.block = a.block;
    } else if (name == "rotation") {
        m.fitted = fisheye_block(inst, pairs, FisheyeMethod::rotation, &m.block);
    } else {
        m.planar = planar_fit(inst, pairs, mount_height_m);
        // Kept with the outcome because use_method_block must refit with the same height for its
        // predictions to be comparable.
        m.mount_height_m = mount_height_m;
        m.fitted = m.planar.ok();
        m.block = m.planar.block;
        if (m.fitted) {
            m.why = std::string("the extension chose its ") +
                    ext_model_name(m.planar.report.model) + " model" + left_out_text(m.planar);
        }
    }
    return m;
}

// Rewrites the analysis in place so that block, rc, rows and flags all describe one fit. Expects
// one row per pair, in the same order. For "core" the rows already describe the right fit, and at
// most the flag floor changes.
void use_method_block(const MethodOutcome &m, Installation &inst, const std::vector<Pair> &pairs,
                      Analysis *a) {
    // The extension's fit read the clicks' scatter off the pairs (or took
    // the host's): every method's flags scale with it, as its own do.
    if (m.name == "core") {
        // Under "auto" the extension's fit may have run and lost; its reading of the clicks'
        // scatter is still used for the flags.
        if (m.planar.ok()) take_extension_floor(inst, pairs, m.planar.report, a);
        return;
    }
    a->fit = m.name;
    // An unfitted method gets an empty block, so that the previous fit's block cannot be taken for
    // its result.
    a->block = m.fitted ? m.block : Block{};
    a->rc = m.fitted ? QZFPTZ_OK : QZFPTZ_ERR_CALIBRATION;
    a->ext_rc = m.planar.rc;
    // These fields were judged by the previous fit. fit_err and share stay, since they describe
    // the library's fit whichever method is used; loo_err needs no reset because loo says whether
    // it counts.
    for (PairRow &row : a->rows) {
        row.flagged = false;
        row.off_ground = false;
        row.off_ground_height = 0;
        row.dropped = false;
        row.loo = false;
        row.loo_rejected = false;
        row.located = false;
        row.bound_scale = 1;
    }
    a->drop_set.clear();
    a->drop_set_passes = false;
    if (!m.fitted) {
        // Run even without a block, so the medians and worst rows are taken from the reset rows
        // and not left over from the previous fit.
        summarise(a);
        return;
    }
    if (m.planar.ok()) {
        // Must be set before the flagging below, and before floor_deg is copied into the
        // prediction.
        a->flag_floor_deg = m.planar.report.flag_floor_deg;
        a->noise_px = m.planar.report.noise_px;
        a->noise_source = m.planar.report.noise_source;
    }
    locate_pairs(inst, a);
    PredictWithout predict;
    if (m.name == "rotation") {
        // One refit per pair, each scored on the pair it did not see. The size test skips a lone
        // pair, whose removal would leave an empty list.
        for (size_t i = 0; i < pairs.size() && pairs.size() > 1; ++i) {
            Block block;
            if (!fisheye_block(inst, without(pairs, {static_cast<int>(i)}), FisheyeMethod::rotation,
                               &block)) {
                // The row keeps loo false: no fit without this pair means no error to judge it by,
                // not an error of zero.
                continue;
            }
            a->rows[i].loo = true;
            a->rows[i].loo_err = point_error(inst, block, pairs[i]);
        }
        // Holds inst and pairs by reference, which is sound because predict is used only before
        // this function returns.
        predict = [&inst, &pairs](const std::vector<int> &out, size_t j, double *err) {
            Block block;
            if (!fisheye_block(inst, without(pairs, out), FisheyeMethod::rotation, &block)) {
                return false;
            }
            *err = point_error(inst, block, pairs[j]);
            return true;
        };
    } else {
        // The extension's own leave-one-out errors; the pair it left out
        // is judged by the fit without it.
        const QZFPTZ_EXT_REPORT &r = m.planar.report;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (r.off_ground[i] != 0) {
                // Off the ground is not a mis-click: not judged by the
                // ground's map.
                a->rows[i].off_ground = true;
                a->rows[i].off_ground_height = r.off_ground_height_m[i];
                continue;
            }
            if (r.loo_deg[i] < 0) continue;
            a->rows[i].loo = true;
            a->rows[i].loo_err = r.loo_deg[i];
            // The scale can only widen a pair's bounds; 1 or less leaves the default of 1 from the
            // reset.
            if (r.flag_scale[i] > 1) a->rows[i].bound_scale = r.flag_scale[i];
        }
        // Refits name the model the full fit chose. Choosing afresh for each subset could compare
        // pairs under different models.
        const int32_t model = r.model;
        // A learnt fisheye curve: its leave-one-out refits hold the lens
        // once a pair is left out, and a fixed master's radial terms do not.
        const int32_t left_out = r.lens_kind != QZFPTZ_EXT_LENS_NONE ? r.left_out : -1;
        const bool radial = r.lens_kind == QZFPTZ_EXT_LENS_RADIAL;
        // Copied and captured by value, so the prediction does not depend on the report. Entries
        // keep their sign: a negative one still means no error.
        const std::vector<double> kept_loo(r.loo_deg, r.loo_deg + pairs.size());
        const double height = m.mount_height_m;
        const double floor_deg = a->flag_floor_deg;
        predict = [&inst, &pairs, model, left_out, radial, kept_loo, height, floor_deg](
                      const std::vector<int> &out, size_t j, double *err) {
            // Without the pair the fit left out, the fit's own leave-one-out
            // error is the answer, with its learnt lens (a refit of the named
            // model would fall back to the configured lens).
            const bool own =
                left_out >= 0 && out.size() == 2 && out[0] == left_out && kept_loo[j] >= 0;
            if (own && !radial) {
                *err = kept_loo[j];
                return true;
            }
            // All pairs are kept because the set to leave out is already decided; another removal
            // inside the refit would change which fit is being judged.
            const ExtRun run = inst.ext_calibrate(without(pairs, out), model,
                                                  QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS, height);
            // Fails only when neither source has an answer. A radial fit reaches this point even
            // with its own error, which then stands in for a failed refit and caps a large one:
            // with a floor of 1.0, a refit error of 4.0 and an own error of 0.3 give 0.3, while a
            // refit error of 0.8 stays.
            if (!run.ok() && !own) return false;
            *err = run.ok() ? point_error(inst, run.block, pairs[j]) : kept_loo[j];
            // A refit with too few pairs for the radial terms drops them and
            // misses a clean pair by the whole distortion: a kept pair is
            // accused only when the fit's own error says so too (errors below
            // the flag's floor stay, so the median the rule scales with does).
            if (own && *err > floor_deg) *err = std::min(*err, kept_loo[j]);
            return true;
        };
    }
    // Comes after the rows' errors are filled in, since the medians are taken over them.
    summarise(a);
    flag_by_leave_one_out(pairs, predict, a);
}

}  // namespace fptz_tool
