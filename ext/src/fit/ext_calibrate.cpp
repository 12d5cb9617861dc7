#include "fit/ext_calibrate.h"

#include <cmath>

#include "fit/ext_choice.h"
#include "fit/ext_click_noise.h"
#include "fit/ext_fixed_off_ground.h"
#include "fit/ext_lens_fit.h"
#include "fit/ext_lens_settings.h"
#include "fit/ext_median.h"
#include "fit/ext_metric_geometry.h"
#include "fit/ext_off_ground.h"
#include "fit/ext_refine.h"
#include "fit/ext_search_limits.h"
#include "fit/ext_trust.h"
#include "geometry/ext_rays.h"
#include "geometry/ext_vec.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

constexpr int32_t kFullIterations = 100;
constexpr int32_t kLooIterations = 30;
// A wrong pair is looked for among this many pairs or more.
constexpr int32_t kRobustMinPairs = 8;
// ...and found when its leave-one-out error exceeds the clicks' floor
// (ClickNoise) and this many times the others' error.
constexpr double kOutlierOverMedian = 6.0;
// A wrong pair's drag shows as the clicks' scatter without it below this
// share of the scatter with it.
constexpr double kDraggedBelow = 0.3;
// With a lens, a pair left out must still be this far off without it, in
// the clicks' floors.
constexpr double kLensOutlierOverFloor = 1.5;
// Clicks the pairs show this much sloppier than the fit's are judged pair
// by pair.
constexpr double kSloppyOverFitClicks = 1.5;

int32_t model_min_pairs(ModelKind kind) {
    return kind == kRotationFisheye ? 2 : 4;
}

// A fit's refinement, and with a lens that the lens is still one a camera
// could have.
bool refined(const PairSet &pairs, const Selection &sel, Model *m) {
    if (refine(pairs, sel, m, kFullIterations) < 0) return false;
    if (m->lens.kind == kLensNone) return true;
    LensTerms lens;
    model_lens(*m, nullptr, &lens);
    return lens_plausible(pairs.optics, lens);
}

void set_lens(const PairSet &pairs, const LensStart &lens, Model *m) {
    m->lens = lens.terms;
    m->lens_free = lens.free;
    m->lens.count = lens_free_count(*m);
    set_lens_priors(pairs.optics, m);
}

// The linear starts are made from the pairs' rays (bent by the lens's
// starting terms when there is one).
bool fit_rotation(const PairSet &pairs, const Selection &sel, Arena arena, const LensStart &lens,
                  Model *m) {
    *m = Model{};
    if (pairs.master_kind == kMasterFisheye) {
        m->kind = kRotationFisheye;
        if (!fit_rotation_procrustes(pairs, sel, arena, m->r)) return false;
    } else {
        double h[9];
        if (!fit_plane_linear(pairs, sel, arena, h)) return false;
        if (!rotation_fixed_from_plane(h, arena, m)) return false;
    }
    set_lens(pairs, lens, m);
    return refined(pairs, sel, m);
}

// Started from the rotation: the dome at the master's place.
bool fit_level(const PairSet &pairs, const Selection &sel, const Model &rotation, Model *m) {
    *m = Model{};
    m->kind = rotation.kind == kRotationFixed ? kLevelPlaneFixed : kLevelPlane;
    for (int k = 0; k < 9; ++k) m->r[k] = rotation.r[k];
    for (int k = 0; k < 4; ++k) m->a[k] = rotation.a[k];
    for (int k = 0; k < 3; ++k) m->n[k] = m->r[6 + k];
    m->lens = rotation.lens;
    m->lens_free = rotation.lens_free;
    m->prior_edge_angle = rotation.prior_edge_angle;
    m->prior_corner_r2 = rotation.prior_corner_r2;
    return refined(pairs, sel, m);
}

bool fit_plane(const PairSet &pairs, const Selection &sel, Arena arena, const LensStart &lens,
               Model *m) {
    *m = Model{};
    m->kind = kPlane;
    if (!fit_plane_linear(pairs, sel, arena, m->h)) return false;
    set_lens(pairs, lens, m);
    if (m->lens.kind == kLensRadial) {
        // Centred on the picture's middle: the plane has no principal point.
        m->lens.term[kTermCentreU] = 0;
        m->lens.term[kTermCentreV] = 0;
    }
    return refined(pairs, sel, m);
}

// The candidate models in order of their parameter count.
enum Candidate { kCandRotation = 0, kCandLevel = 1, kCandPlane = 2, kCandidates = 3 };

struct Fits {
    bool ok[kCandidates];
    Model model[kCandidates];
    double loo[kCandidates][kMaxPairs];
    double rest[kCandidates][kMaxPairs];  // the other pairs' rms error without each pair
    double rms[kCandidates];
    double residual_rms[kCandidates];  // over the pairs fitted, -1 when not fitted
    int32_t spare[kCandidates];        // what the fit leaves to check it by
    double cost[kCandidates];          // the weighed sum of squares refine minimised
};

int32_t public_model(int32_t candidate) {
    if (candidate == kCandRotation) return QZFPTZ_EXT_MODEL_ROTATION;
    if (candidate == kCandLevel) return QZFPTZ_EXT_MODEL_LEVEL_PLANE;
    return QZFPTZ_EXT_MODEL_PLANE;
}

void add_leave_one_out(const PairSet &pairs, const Selection &sel, Fits *f,
                       bool hold_fisheye_lens = false);

// The three models, and with_loo their leave-one-out errors.
void fit_all(const PairSet &pairs, const Selection &sel, Arena arena, const LensStart &lens,
             bool with_loo, Fits *f) {
    const bool fisheye = pairs.master_kind == kMasterFisheye;
    const ModelKind rotation_kind = fisheye ? kRotationFisheye : kRotationFixed;
    f->ok[kCandRotation] = sel.count >= model_min_pairs(rotation_kind) &&
                           fit_rotation(pairs, sel, arena, lens, &f->model[kCandRotation]);
    f->ok[kCandLevel] = sel.count >= 4 && f->ok[kCandRotation] &&
                        fit_level(pairs, sel, f->model[kCandRotation], &f->model[kCandLevel]);
    f->ok[kCandPlane] = sel.count >= 4 && fit_plane(pairs, sel, arena, lens, &f->model[kCandPlane]);
    if (with_loo) add_leave_one_out(pairs, sel, f);
}

// The pairs a model's leave-one-out refit needs: as many as leave none of
// its parameters to the refit's damping alone (a fixed master's rotation
// counts its principal point's prior).
int32_t loo_min_pairs(ModelKind kind) {
    if (kind == kRotationFisheye) return 2;
    if (kind == kRotationFixed || kind == kLevelPlane) return 3;
    return 4;
}

// The leave-one-out errors of fitted models, and their residuals;
// hold_fisheye_lens: a fisheye's learnt lens held as fitted in the refits.
void add_leave_one_out(const PairSet &pairs, const Selection &sel, Fits *f,
                       bool hold_fisheye_lens) {
    for (int c = 0; c < kCandidates; ++c) {
        f->rms[c] = -1;
        f->residual_rms[c] = -1;
        f->spare[c] = 0;
        f->cost[c] = -1;
        for (int32_t i = 0; i < kMaxPairs; ++i) f->loo[c][i] = -1;
        if (!f->ok[c]) continue;
        Model m = f->model[c];
        if (hold_fisheye_lens && m.lens.kind == kLensFisheyeCurve) m.lens_free = 0;
        f->rms[c] = leave_one_out(pairs, sel, m, loo_min_pairs(m.kind), f->loo[c], f->rest[c]);
        const Model &fitted = f->model[c];
        Prediction pred;
        prediction_of(fitted, &pred);
        double s2 = 0;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!sel.use[i]) continue;
            const double e = predicted_error_deg(pairs, i, pred);
            s2 += e * e;
        }
        f->residual_rms[c] = std::sqrt(s2 / sel.count);
        f->spare[c] = 2 * sel.count + prior_count(fitted.kind) - effective_param_count(fitted);
        f->cost[c] = fit_cost(pairs, sel, fitted);
    }
}

// Whether the search judges each pair on its own: a fisheye without lens
// terms whose pairs show clicks sloppier than the fit's (a lens's terms bend
// toward the pair each refit leaves out, a fixed master's mis-click is only
// a degree or two off, and 2 px clicks keep the search as it was).
bool judged_per_pair(const PairSet &pairs, const Fits &f, const ClickNoise &noise) {
    if (pairs.master_kind != kMasterFisheye || noise.source != kNoisePairs ||
        !(noise.px > kSloppyOverFitClicks * kFitClickPx)) {
        return false;
    }
    for (int c = 0; c < kCandidates; ++c) {
        if (f.ok[c] && f.model[c].lens.kind != kLensNone) return false;
    }
    return true;
}

// Each selected pair's leave-one-out error as the wrong-pair search judges
// it (-1 where none): a wrong pair is off whichever model predicts it, a
// clean one far from the others only off the models that extrapolate to it
// badly; and its bounds are as much wider as it misses by more when clean
// (its click through the map there, the model's spread in predicting it).
void judged_errors(const PairSet &pairs, const Selection &sel, const Fits &f,
                   const ClickNoise &noise, double *out) {
    for (int32_t i = 0; i < pairs.count; ++i) out[i] = -1;
    if (!judged_per_pair(pairs, f, noise)) return;
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] < 0) continue;
        double scale[kMaxPairs];
        pair_bound_scale(pairs, sel, f.model[c], f.loo[c], scale);
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!sel.use[i] || f.loo[c][i] < 0) continue;
            const double e = f.loo[c][i] / scale[i];
            if (out[i] < 0 || e < out[i]) out[i] = e;
        }
    }
}

// The pair whose leave-one-out error stands out, or -1: the pair without
// which the others fit best, when its own error is far beyond theirs.
int32_t find_wrong_pair(const PairSet &pairs, const Selection &sel, const Fits &f,
                        const ClickNoise &noise) {
    const double floor_deg = noise.floor_deg;
    int32_t best = -1;
    int32_t best_model = -1;
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] < 0) continue;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!sel.use[i] || f.rest[c][i] < 0) continue;
            if (best < 0 || f.rest[c][i] < f.rest[best_model][best]) {
                best = i;
                best_model = c;
            }
        }
    }
    if (best < 0) return -1;
    // A wrong pair is off whichever model predicts it; a clean one far from
    // the others is off only the models that extrapolate to it badly.
    double judged[kMaxPairs];
    judged_errors(pairs, sel, f, noise, judged);
    const double own = f.loo[best_model][best];
    const double judged_own = judged[best] >= 0 ? judged[best] : own;
    const double others = f.rest[best_model][best];
    if (judged_own > floor_deg && own > kOutlierOverMedian * others) return best;
    return -1;
}

// The same search with every model fitted afresh without each pair, for a
// fit that one far-off pair has dragged so far that refits started from it
// stay near it (a swapped pan and tilt can turn a dome ray around).
int32_t find_wrong_pair_afresh(const PairSet &pairs, const Selection &sel, Arena arena,
                               const LensStart &lens, double floor_deg, bool per_pair) {
    int32_t best = -1;
    double best_rest = 0, best_own = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const Selection without = select_without(sel, i);
        Model m[kCandidates];
        bool ok[kCandidates];
        ok[kCandRotation] = fit_rotation(pairs, without, arena, lens, &m[kCandRotation]);
        ok[kCandLevel] =
            ok[kCandRotation] && fit_level(pairs, without, m[kCandRotation], &m[kCandLevel]);
        ok[kCandPlane] = fit_plane(pairs, without, arena, lens, &m[kCandPlane]);
        // Its own error is that of the model that predicts it best (as
        // find_wrong_pair judges it), else of the one that fits the others
        // best.
        double own = -1;
        double least_rest = -1;
        for (int c = 0; c < kCandidates; ++c) {
            if (!ok[c]) continue;
            Prediction pred;
            prediction_of(m[c], &pred);
            double s2 = 0;
            for (int32_t j = 0; j < pairs.count; ++j) {
                if (!without.use[j]) continue;
                const double e = predicted_error_deg(pairs, j, pred);
                s2 += e * e;
            }
            const double rest = std::sqrt(s2 / without.count);
            const double e = predicted_error_deg(pairs, i, pred);
            if (per_pair && (own < 0 || e < own)) own = e;
            if (least_rest < 0 || rest < least_rest) {
                least_rest = rest;
                if (!per_pair) own = e;
            }
        }
        if (least_rest >= 0 && (best < 0 || least_rest < best_rest)) {
            best = i;
            best_rest = least_rest;
            best_own = own;
        }
    }
    if (best >= 0 && best_own > floor_deg && best_own > kOutlierOverMedian * best_rest) {
        return best;
    }
    return -1;
}

// Whether even the best model misses the pairs by more than a wrong pair's
// floor: then the refits of the leave-one-out started from it prove little.
bool fits_poorly(const Fits &f, double floor_deg) {
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] >= 0 && f.rms[c] <= floor_deg) return false;
    }
    return true;
}

// The clicks' scatter the pairs show: read off the leave-one-out errors of
// the model that predicts them best, unless a fit afresh without the pair
// the wrong-pair search looks at first (the pair without which the others
// fit best) shows far less: a wrong pair drags every fit it is in, and so
// every other pair's leave-one-out error. (Without a wrong pair that fit
// reads the clicks low, its pairs the better ones.)
ClickNoise noise_of(const PairSet &pairs, const Selection &sel, const Fits &f, Arena arena,
                    const LensStart &lens, double host_px) {
    int32_t best = -1;
    int32_t best_model = -1;
    int32_t best_rms = -1;
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] < 0 || host_px > 0) continue;
        if (best_rms < 0 || f.rms[c] < f.rms[best_rms]) best_rms = c;
        for (int32_t i = 0; i < pairs.count; ++i) {
            if (!sel.use[i] || f.rest[c][i] < 0) continue;
            if (best < 0 || f.rest[c][i] < f.rest[best_model][best]) {
                best = i;
                best_model = c;
            }
        }
    }
    if (best < 0) return click_noise(host_px, pairs, sel, Model{}, nullptr, false);
    const ClickNoise all = click_noise(0, pairs, sel, f.model[best_rms], f.loo[best_rms], false);
    const Selection without = select_without(sel, best);
    Model m;
    bool ok = false;
    if (best_model == kCandPlane) {
        ok = fit_plane(pairs, without, arena, lens, &m);
    } else {
        ok = fit_rotation(pairs, without, arena, lens, &m);
        if (ok && best_model == kCandLevel) {
            const Model rotation = m;
            ok = fit_level(pairs, without, rotation, &m);
        }
    }
    double loo[kMaxPairs];
    if (!ok || leave_one_out(pairs, without, m, loo_min_pairs(m.kind), loo, nullptr) < 0) {
        return all;
    }
    const ClickNoise others = click_noise(0, pairs, without, m, loo, true);
    if (others.source == kNoisePairs &&
        (all.source != kNoisePairs || others.px < kDraggedBelow * all.px)) {
        return others;
    }
    // The floor is raised no further than the pairs without the suspect
    // show clicks worse than 2 px.
    ClickNoise n = all;
    if (others.source == kNoisePairs) {
        const double most = wrong_pair_floor_deg(others.px > kFitClickPx ? others.px : kFitClickPx);
        if (most < n.floor_deg) n.floor_deg = most;
    }
    return n;
}

// The candidate for QZFPTZ_EXT_MODEL_AUTO (chosen -1 when none was fitted).
Choice choose(const Fits &f, const Selection &sel, bool fixed_master) {
    CandidateFigures c[kCandidates];
    for (int k = 0; k < kCandidates; ++k) {
        c[k] = CandidateFigures{f.ok[k], f.spare[k], f.rms[k], f.residual_rms[k], f.cost[k]};
    }
    // With nothing to compare, a fixed master keeps the plane, its general map.
    return choose_candidate(c, kCandidates, sel.count, fixed_master ? kCandPlane : -1);
}

// The free plane as R (I - t n^T), started from the rotation's R.
bool fit_metric_plane(const PairSet &pairs, const Selection &sel, const Model &rotation,
                      const LensTerms &lens, Model *m) {
    *m = Model{};
    m->kind = kMetricPlane;
    for (int k = 0; k < 9; ++k) m->r[k] = rotation.r[k];
    m->n[0] = m->r[6];
    m->n[1] = m->r[7];
    m->n[2] = m->r[8];
    m->lens = lens;
    return refine(pairs, sel, m, 2 * kFullIterations) >= 0;
}

// The angle between the dome's pan axis and the ground's normal that the
// free plane shows, for a fisheye whose plane leaves residuals over.
bool measure_base_tilt(const PairSet &pairs, const Selection &sel, const Fits &f,
                       const LensTerms &lens, double *tilt_deg) {
    if (pairs.master_kind != kMasterFisheye || !f.ok[kCandRotation] || !f.ok[kCandPlane] ||
        f.spare[kCandPlane] <= 0) {
        return false;
    }
    Model m;
    if (!fit_metric_plane(pairs, sel, f.model[kCandRotation], lens, &m)) return false;
    double n[3] = {m.n[0], m.n[1], m.n[2]};
    if (!normalize3(n)) return false;
    double dome_normal[3];
    mat_vec3(m.r, n, dome_normal);
    const double axis[3] = {0, 0, 1};
    *tilt_deg = angle_deg(dome_normal, axis);
    return std::isfinite(*tilt_deg);
}

// The metric geometry: from the level dome's plane, or for a dome that is
// not level from the free plane refitted as R (I - t n^T).
// With a lens, the geometry is fitted through the block's lens (the chosen
// model's), held as it is.
bool recover_geometry(const PairSet &pairs, const Selection &sel, const Fits &f, bool level,
                      double height, const LensTerms &lens, Calibration *out) {
    Model m = f.model[kCandLevel];
    if (!level) {
        if (!fit_metric_plane(pairs, sel, f.model[kCandRotation], lens, &m)) return false;
    } else if (lens.kind != kLensNone) {
        m.lens = lens;
        m.lens_free = 0;
        if (refine(pairs, sel, &m, kFullIterations) < 0) return false;
    }
    for (int k = 0; k < 9; ++k) out->rotation[k] = m.r[k];
    for (int k = 0; k < 3; ++k) {
        out->offset[k] = height * m.t[k];
        out->normal[k] = m.n[k];
    }
    out->height = height;
    out->dome_height = height - dot3(m.n, out->offset);
    double focal_sd = 0;
    out->has_spread =
        geometry_spread(pairs, sel, m, height, out->offset_sd, &out->dome_height_sd, &focal_sd);
    for (double v : out->offset) {
        if (!std::isfinite(v)) return false;
    }
    return std::isfinite(out->dome_height);
}

// A fixed master's metric geometry, fitted through the block's lens held as
// it is, from the level dome's plane: its focal length from the pairs or
// from the host's field of view.
bool recover_fixed_geometry(const PairSet &pairs, const Selection &sel, const Fits &f,
                            const CalibrationOptions &options, const LensTerms &lens,
                            Calibration *out) {
    Model m = f.model[kCandLevel];
    if (lens.kind != kLensNone) {
        m.lens = lens;
        m.lens_free = 0;
        if (refine(pairs, sel, &m, kFullIterations) < 0) return false;
    }
    out->ray_unit_px = pairs.optics.reference_width / 2;
    out->reference_middle_y = std::floor(pairs.optics.reference_height / 2);
    out->has_focal_estimate =
        focal_estimate(pairs, sel, m, &out->focal_estimate, &out->focal_estimate_sd);
    MetricGeometry g;
    if (!fixed_geometry(pairs, sel, m, options.mount_height, options.hfov_deg, &g)) return false;
    for (int k = 0; k < 9; ++k) out->rotation[k] = g.rotation[k];
    for (int k = 0; k < 3; ++k) {
        out->offset[k] = g.offset[k];
        out->normal[k] = g.normal[k];
        out->offset_sd[k] = g.offset_sd[k];
        out->focal[k] = g.focal[k];
    }
    out->height = options.mount_height;
    out->dome_height = g.dome_height;
    out->has_spread = g.has_spread;
    out->dome_height_sd = g.dome_height_sd;
    out->focal_source = g.focal_source;
    out->focal_sd = g.focal_sd;
    return true;
}

}  // namespace

int32_t min_pairs(int32_t model, int32_t master_kind) {
    if (model == QZFPTZ_EXT_MODEL_PLANE || model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) return 4;
    return master_kind == kMasterFisheye ? 2 : 4;
}

double leave_one_out(const PairSet &pairs, const Selection &sel, const Model &model,
                     int32_t min_count, double *errors, double *rest) {
    for (int32_t i = 0; i < pairs.count; ++i) {
        errors[i] = -1;
        if (rest != nullptr) rest[i] = -1;
    }
    if (sel.count - 1 < min_count || sel.count - 1 < 1) return -1;
    double sum = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        Model m = model;
        const Selection without = select_without(sel, i);
        refine(pairs, without, &m, kLooIterations);
        Prediction pred;
        prediction_of(m, &pred);
        errors[i] = predicted_error_deg(pairs, i, pred);
        if (rest != nullptr) {
            double s2 = 0;
            for (int32_t j = 0; j < pairs.count; ++j) {
                if (!without.use[j]) continue;
                const double e = predicted_error_deg(pairs, j, pred);
                s2 += e * e;
            }
            rest[i] = std::sqrt(s2 / without.count);
        }
        sum += errors[i] * errors[i];
    }
    return std::sqrt(sum / sel.count);
}

namespace {

// One pass of the models over the pairs: fitted, a wrong pair looked for
// and left out, and the model chosen.
struct Run {
    Selection sel;
    Fits f;
    int32_t left_out;
    int32_t chosen;
    int32_t reason;
    bool checkable;
    OffGround off_ground;
    ClickNoise noise;  // read off the fits to all pairs
};

// The model: asked for, or the one with the smallest leave-one-out error,
// a simpler one kept unless clearly beaten.
void choose_model(const PairSet &pairs, const CalibrationOptions &options, Run *run) {
    run->chosen = -1;
    run->reason = QZFPTZ_EXT_REASON_ASKED;
    run->checkable = true;
    if (options.model == QZFPTZ_EXT_MODEL_PLANE) {
        run->chosen = kCandPlane;
    } else if (options.model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        run->chosen = kCandLevel;
    } else if (options.model == QZFPTZ_EXT_MODEL_ROTATION) {
        run->chosen = kCandRotation;
    } else {
        const Choice c = choose(run->f, run->sel, pairs.master_kind == kMasterFixed);
        run->chosen = c.chosen;
        run->reason = c.reason;
    }
    if (run->chosen >= 0 && run->f.ok[run->chosen]) {
        run->checkable = run->f.spare[run->chosen] > 0;
    }
}

// Pairs off the ground show only through a fisheye's metric rays: with the
// mounting height and a level plane to start from.
bool looks_for_off_ground(const PairSet &pairs, const CalibrationOptions &options, const Fits &f) {
    return pairs.master_kind == kMasterFisheye && options.mount_height > 0 &&
           options.model != QZFPTZ_EXT_MODEL_ROTATION && f.ok[kCandLevel] &&
           f.model[kCandLevel].kind == kLevelPlane;
}

// A fixed master's pairs off the ground show along their epipolar lines
// under its level plane: with the mounting height, and the dome away from
// the master.
bool looks_for_fixed_off_ground(const PairSet &pairs, const CalibrationOptions &options,
                                const Fits &f) {
    return pairs.master_kind == kMasterFixed && options.mount_height > 0 &&
           options.model != QZFPTZ_EXT_MODEL_ROTATION && pairs.count >= kRobustMinPairs &&
           f.ok[kCandLevel] && f.model[kCandLevel].kind == kLevelPlaneFixed;
}

// The run from the models fitted to all pairs (run->f, without their
// leave-one-out errors yet).
int32_t complete_run(const PairSet &pairs, const CalibrationOptions &options, const LensStart &lens,
                     Arena arena, Run *run) {
    const int32_t n = pairs.count;
    run->sel = select_all(n);
    run->off_ground = OffGround{};
    if (looks_for_off_ground(pairs, options, run->f)) {
        run->sel = find_off_ground(pairs, run->sel, run->f.model[kCandLevel], options.mount_height,
                                   &run->off_ground);
        if (run->off_ground.count > 0) {
            fit_all(pairs, run->sel, arena, lens, false, &run->f);
            // The level plane takes the pose the off-ground pairs helped
            // fix (their depths free), which the ground pairs alone fix less
            // well.
            if (run->f.ok[kCandLevel]) {
                Model &m = run->f.model[kCandLevel];
                for (int k = 0; k < 9; ++k) m.r[k] = run->off_ground.rotation[k];
                for (int k = 0; k < 3; ++k) m.t[k] = run->off_ground.base[k] / options.mount_height;
            }
        }
    }
    if (looks_for_fixed_off_ground(pairs, options, run->f)) {
        Model level;
        run->sel = find_fixed_off_ground(pairs, run->sel, run->f.model[kCandLevel],
                                         options.mount_height, &run->off_ground, &level);
        if (run->off_ground.count > 0) {
            fit_all(pairs, run->sel, arena, lens, false, &run->f);
            // The level plane as fitted with their depths free: they pin its
            // epipole, which the ground pairs alone pin less well.
            if (run->f.ok[kCandLevel]) run->f.model[kCandLevel] = level;
        }
    }
    add_leave_one_out(pairs, run->sel, &run->f);
    const Selection ground = run->sel;
    run->left_out = -1;
    run->noise = noise_of(pairs, run->sel, run->f, arena, lens, options.click_px);
    // Lens terms bend toward a wrong pair and leave few residuals to read
    // the clicks by: with them the pairs' figure does not raise the floor.
    // Nor for a fixed master: its mis-click is 1.5-2.5 degrees off its leave-one-out
    // prediction, about what the pairs' figure of 2 px clicks raises the floor
    // to where it scatters high: there only the host's figure raises it.
    if ((lens.terms.kind != kLensNone || pairs.master_kind == kMasterFixed) &&
        run->noise.source == kNoisePairs) {
        run->noise.floor_deg = wrong_pair_floor_deg(kFitClickPx);
    }
    // Pairs off the ground are not wrong; of the ground pairs, a wrong one
    // is looked for while five stay.
    if (!options.keep_all_pairs && n >= kRobustMinPairs && run->sel.count > 5) {
        const double floor_deg = run->noise.floor_deg;
        run->left_out = find_wrong_pair(pairs, run->sel, run->f, run->noise);
        // A fit one far-off pair drags is no measure of the clicks: the
        // search afresh keeps the host's floor or the fit's own.
        const double afresh_floor =
            run->noise.source == kNoisePairs ? wrong_pair_floor_deg(kFitClickPx) : floor_deg;
        if (run->left_out < 0 && n <= kMostSearchedPairs && fits_poorly(run->f, afresh_floor)) {
            run->left_out =
                find_wrong_pair_afresh(pairs, run->sel, arena, lens, afresh_floor, false);
        }
        if (run->left_out >= 0) {
            // Without the wrong pair a fisheye's lens is held in the refits:
            // with one pair fewer a lens term bends toward the pair each
            // refit leaves out, and a pair at the rim would stand out.
            run->sel = select_without(run->sel, run->left_out);
            fit_all(pairs, run->sel, arena, lens, false, &run->f);
            add_leave_one_out(pairs, run->sel, &run->f, true);
        }
    }

    choose_model(pairs, options, run);
    if (lens.terms.kind != kLensNone && run->left_out >= 0 && run->chosen >= 0 &&
        run->f.ok[run->chosen]) {
        // A lens's leave-one-out refits bend it where a pair at the rim is
        // missing: a pair left out must still be far off without it, as a
        // mis-click is (a wrong pair's own error is degrees).
        Prediction pred;
        prediction_of(run->f.model[run->chosen], &pred);
        const double own = predicted_error_deg(pairs, run->left_out, pred);
        const double *loo = run->f.loo[run->chosen];
        double kept[kMaxPairs];
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (run->sel.use[i] && loo[i] >= 0) kept[m++] = loo[i];
        }
        const double median = median_in_place(kept, m);
        if (!(own > kLensOutlierOverFloor * run->noise.floor_deg &&
              own > kOutlierOverMedian * median)) {
            run->sel = ground;
            run->left_out = -1;
            fit_all(pairs, run->sel, arena, lens, true, &run->f);
            choose_model(pairs, options, run);
        }
    }
    if (run->chosen < 0 || !run->f.ok[run->chosen]) return QZFPTZ_EXT_ERR_NO_FIT;
    return QZFPTZ_EXT_OK;
}

int32_t run_models(const PairSet &pairs, const CalibrationOptions &options, const LensStart &lens,
                   Arena arena, Run *run) {
    fit_all(pairs, select_all(pairs.count), arena, lens, false, &run->f);
    return complete_run(pairs, options, lens, arena, run);
}

// No metric geometry: its fields zero (what the pairs say of a fixed
// master's focal length stays).
void clear_geometry(Calibration *out) {
    for (double &v : out->rotation) v = 0;
    for (double &v : out->offset) v = 0;
    for (double &v : out->normal) v = 0;
    for (double &v : out->offset_sd) v = 0;
    for (double &v : out->focal) v = 0;
    out->height = 0;
    out->dome_height = 0;
    out->dome_height_sd = 0;
    out->has_spread = false;
    out->focal_source = kFocalNone;
    out->focal_sd = 0;
}

int32_t fill_calibration(const PairSet &pairs, const CalibrationOptions &options, const Run &run,
                         Calibration *out) {
    const int32_t n = pairs.count;
    const Fits &f = run.f;
    const Selection &sel = run.sel;
    const int32_t chosen = run.chosen;
    const Model &model = f.model[chosen];
    *out = Calibration{};
    out->model = public_model(chosen);
    out->reason = run.reason;
    Prediction pred;
    prediction_of(model, &pred);
    for (int k = 0; k < 9; ++k) out->map[k] = pred.map[k];
    for (double v : out->map) {
        if (!std::isfinite(v)) return QZFPTZ_EXT_ERR_NO_FIT;
    }
    out->lens = pred.lens;
    for (double v : out->lens.term) {
        if (!std::isfinite(v)) return QZFPTZ_EXT_ERR_NO_FIT;
    }
    out->used_count = sel.count;
    out->left_out = run.left_out;
    out->noise = run.noise;
    out->rotation_loo_rms = f.rms[kCandRotation];
    out->level_loo_rms = f.rms[kCandLevel];
    out->plane_loo_rms = f.rms[kCandPlane];
    const double *loo = f.loo[chosen];
    double sum = 0;
    double judged[kMaxPairs];
    judged_errors(pairs, sel, f, run.noise, judged);
    for (int32_t i = 0; i < n; ++i) {
        out->residual[i] = predicted_error_deg(pairs, i, pred);
        out->loo[i] = sel.use[i] ? loo[i] : out->residual[i];
        if (sel.use[i]) sum += out->residual[i] * out->residual[i];
        // How much wider its bounds are than the rule's: its error as
        // judged is the reported one over this.
        out->flag_scale[i] = 1;
        if (sel.use[i] && judged[i] > 0 && loo[i] > judged[i])
            out->flag_scale[i] = loo[i] / judged[i];
    }
    out->rms_residual = std::sqrt(sum / sel.count);

    for (int c = 0; c < kCandidates; ++c) {
        const CandidateFigures figures{f.ok[c], f.spare[c], f.rms[c], f.residual_rms[c], f.cost[c]};
        out->candidate_fitted[c] = f.ok[c];
        out->candidate_spare[c] = f.ok[c] ? f.spare[c] : 0;
        out->candidate_loo[c] = f.ok[c] ? f.rms[c] : -1;
        out->candidate_rms[c] = f.ok[c] ? f.residual_rms[c] : -1;
        out->candidate_scatter[c] = implied_scatter_deg(figures, sel.count);
    }
    out->candidate_fitted[3] = false;
    out->candidate_spare[3] = 0;
    out->candidate_loo[3] = -1;
    out->candidate_rms[3] = -1;
    out->candidate_scatter[3] = -1;
    out->checkable = run.checkable;
    // The clicks' scatter: what 2 px give, or more where the residuals show it.
    double scatter = expected_scatter_deg(pairs, sel, model);
    if (f.spare[chosen] >= 2 && out->candidate_scatter[chosen] > scatter) {
        scatter = out->candidate_scatter[chosen];
    }
    out->expected_error = expected_error_deg(scatter, effective_param_count(model), sel.count,
                                             view_over_spread(pairs, sel));
    if (!std::isfinite(out->expected_error)) out->expected_error = -1;
    out->has_base_tilt = measure_base_tilt(pairs, sel, f, out->lens, &out->base_tilt);
    if (!out->has_base_tilt) out->base_tilt = 0;

    if (options.mount_height > 0 && pairs.master_kind == kMasterFisheye && f.ok[kCandLevel]) {
        out->has_geometry = recover_geometry(pairs, sel, f, chosen != kCandPlane,
                                             options.mount_height, out->lens, out);
    } else if (options.fixed_geometry && options.mount_height > 0 &&
               pairs.master_kind == kMasterFixed && f.ok[kCandLevel]) {
        out->has_geometry = recover_fixed_geometry(pairs, sel, f, options, out->lens, out);
    }
    if (!out->has_geometry) clear_geometry(out);
    out->off_ground = run.off_ground;
    return QZFPTZ_EXT_OK;
}

// The pairs with their master rays (and how those move per pixel) bent by
// the lens's starting terms, for the models' linear starts.
void bend_pairs(const PairSet &pairs, const LensStart &lens, PairSet *out) {
    *out = pairs;
    LensTerms terms = lens.terms;
    for (int32_t i = 0; i < pairs.count; ++i) {
        bent_ray(terms, pairs.lens_in[i], out->master[i]);
    }
}

bool same_selection(const Selection &a, const Selection &b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (a.use[i] != b.use[i]) return false;
    }
    return true;
}

PlainFits plain_fits_of(const Fits &f) {
    PlainFits p{};
    for (int c = 0; c < kCandidates; ++c) {
        p.model[c] = &f.model[c];
        p.ok[c] = f.ok[c];
    }
    return p;
}

// Whether a pair the calibration kept has a leave-one-out error that the
// header's flagging rule marks.
bool stands_out(const Calibration &c, int32_t n) {
    double kept[kMaxPairs];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i != c.left_out && !c.off_ground.off[i] && c.loo[i] >= 0) kept[m++] = c.loo[i];
    }
    if (m == 0) return false;
    const double median = median_in_place(kept, m);
    for (int32_t i = 0; i < n; ++i) {
        if (i == c.left_out || c.off_ground.off[i]) continue;
        if (c.loo[i] > c.noise.floor_deg && c.loo[i] > kOutlierOverMedian * median) return true;
    }
    return false;
}

// The lens judged on other pairs, with the plain models fitted to them;
// judged and findings are set only when a lens is shown there.
LensStart judge_lens(const PairSet &pairs, const Selection &sel, const Fits &plain,
                     Selection *judged, LensFindings *findings) {
    LensFindings again{};
    const LensStart lens = choose_lens(pairs, sel, plain_fits_of(plain), &again);
    if (lens.terms.kind != kLensNone) {
        *judged = sel;
        *findings = again;
    }
    return lens;
}

}  // namespace

namespace {

// The pair whose leaving out lets a lens pay off most over the plain fits,
// or -1: with a wide lens unmodelled a mis-click stands out of no fit, and
// with it in no lens is shown.
int32_t pair_hiding_lens(const PairSet &pairs, Arena arena, Fits *scratch) {
    const Selection all = select_all(pairs.count);
    int32_t hiding = -1;
    double most = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        const Selection without = select_without(all, i);
        fit_all(pairs, without, arena, no_lens_start(), false, scratch);
        LensFindings f{};
        if (choose_lens(pairs, without, plain_fits_of(*scratch), &f).terms.kind == kLensNone) {
            continue;
        }
        const double payoff = lens_payoff(f);
        if (payoff > most) {
            most = payoff;
            hiding = i;
        }
    }
    return hiding;
}

// The lens's other chances once the plain run is complete: judged on the
// pairs it kept when it left one out (the lens may hide a mis-click there),
// without a pair that stands far out of all (a mis-click the search did
// not find sets the noise scale and hides the lens in turn), and for a
// fixed master whose plain fits miss the pairs, without the pair that hides
// the lens best (must_leave_out: the lens's fit must find it wrong too).
// first: the plain models fitted to all pairs. judged: the pairs the lens
// was shown on.
LensStart search_lens_again(const PairSet &pairs, const CalibrationOptions &options,
                            const Run &plain, const Fits &first, Arena arena, Fits *scratch,
                            Selection *judged, LensFindings *findings, int32_t *must_leave_out) {
    LensStart lens = no_lens_start();
    if (plain.left_out >= 0) {
        lens = judge_lens(pairs, plain.sel, plain.f, judged, findings);
        if (lens.terms.kind != kLensNone) return lens;
    }
    if (options.keep_all_pairs || pairs.count < kRobustMinPairs) return lens;
    const Selection all = select_all(pairs.count);
    int32_t suspect = lens_suspect_pair(pairs, all, plain_fits_of(first));
    if (suspect >= 0) {
        const Selection without = select_without(all, suspect);
        fit_all(pairs, without, arena, no_lens_start(), false, scratch);
        lens = judge_lens(pairs, without, *scratch, judged, findings);
        if (lens.terms.kind != kLensNone) return lens;
    }
    if (pairs.master_kind != kMasterFixed || pairs.count > kMostSearchedPairs ||
        !plain_fits_miss_pairs(pairs, all, plain_fits_of(first))) {
        return lens;
    }
    suspect = pair_hiding_lens(pairs, arena, scratch);
    if (suspect < 0) return lens;
    const Selection without = select_without(all, suspect);
    fit_all(pairs, without, arena, no_lens_start(), false, scratch);
    lens = judge_lens(pairs, without, *scratch, judged, findings);
    if (lens.terms.kind != kLensNone) *must_leave_out = suspect;
    return lens;
}

// Every model again with the lens's terms, the wrong pair looked for among
// them. False when the lens is not kept: the fit fails, or the pairs it
// ends on no longer show the lens.
bool learn_lens(const PairSet &pairs, const CalibrationOptions &options, const LensStart &lens,
                const Selection &judged, Arena arena, Fits *scratch, Calibration *out,
                LensFindings *findings) {
    PairSet bent;
    bend_pairs(pairs, lens, &bent);
    Run with;
    if (run_models(bent, options, lens, arena, &with) != QZFPTZ_EXT_OK ||
        fill_calibration(bent, options, with, out) != QZFPTZ_EXT_OK) {
        return false;
    }
    if (!same_selection(with.sel, judged, pairs.count)) {
        fit_all(pairs, with.sel, arena, no_lens_start(), false, scratch);
        if (!lens_still_shown(pairs, with.sel, with.f.model[with.chosen],
                              plain_fits_of(*scratch))) {
            return false;
        }
    }
    describe_learnt_lens(pairs.optics, out->lens, with.f.model[kCandRotation],
                         with.f.ok[kCandRotation], findings);
    return true;
}

// A fisheye's lens judged with a pair in that the refit with it then left
// out: the far-off pair chose the projection family, which the refit keeps.
// The lens is judged again without it, and that one taken when it is kept.
void rejudge_without_left_out(const PairSet &pairs, const CalibrationOptions &options,
                              const Selection &judged, Arena arena, Fits *scratch,
                              Calibration *out) {
    const int32_t left_out = out->left_out;
    if (left_out < 0 || !judged.use[left_out]) return;
    const Selection without = select_without(judged, left_out);
    fit_all(pairs, without, arena, no_lens_start(), false, scratch);
    Selection again = without;
    LensFindings findings = out->lens_findings;
    const LensStart lens = judge_lens(pairs, without, *scratch, &again, &findings);
    if (lens.terms.kind == kLensNone) return;
    Calibration learnt;
    if (learn_lens(pairs, options, lens, again, arena, scratch, &learnt, &findings) &&
        learnt.left_out == left_out && !stands_out(learnt, pairs.count)) {
        *out = learnt;
        out->lens_findings = findings;
    }
}

}  // namespace

int32_t calibrate(const PairSet &pairs, const CalibrationOptions &options, Arena arena,
                  Calibration *out) {
    if (pairs.count < min_pairs(options.model, pairs.master_kind)) {
        return QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;
    }
    // The models on the configured optics: without a lens kept this is the
    // result.
    Run plain;
    fit_all(pairs, select_all(pairs.count), arena, no_lens_start(), false, &plain.f);
    const Fits first = plain.f;
    int32_t status = complete_run(pairs, options, no_lens_start(), arena, &plain);
    if (status != QZFPTZ_EXT_OK) return status;
    status = fill_calibration(pairs, options, plain, out);
    if (status != QZFPTZ_EXT_OK) return status;
    // The lens search judges the pairs as 2 px clicks: a lens the
    // configuration does not model reads as sloppy clicks, and the floor it
    // would raise could hide a wrong pair from the search.
    Run search = plain;
    if (plain.noise.source == kNoisePairs &&
        plain.noise.floor_deg > wrong_pair_floor_deg(kFitClickPx)) {
        CalibrationOptions at_fit_clicks = options;
        at_fit_clicks.click_px = kFitClickPx;
        search.f = first;
        if (complete_run(pairs, at_fit_clicks, no_lens_start(), arena, &search) != QZFPTZ_EXT_OK) {
            search = plain;
        }
    }
    LensFindings findings{};
    for (double &v : findings.score) v = -1;
    describe_configured_lens(pairs.optics, &findings);
    if (options.model != QZFPTZ_EXT_MODEL_AUTO) {
        // A named model is fitted as named, on the configured optics.
        findings.supported = lens_terms_supported(pairs, plain.sel) > 0 ? 1 : 0;
        out->lens_findings = findings;
        return QZFPTZ_EXT_OK;
    }

    // Whether the pairs show a lens: all of them first, then the other
    // chances. A lens learnt is kept only where it hides no mis-click: no
    // kept pair stands out with it unless one did without it.
    Fits scratch;
    Calibration learnt;
    // Without the lens, judged by the floor the lens runs take.
    Calibration plain_judged = *out;
    if (plain_judged.noise.source == kNoisePairs) {
        plain_judged.noise.floor_deg = wrong_pair_floor_deg(kFitClickPx);
    }
    const Selection all = select_all(pairs.count);
    // Pairs off the ground would bend the lens toward their heights: it is
    // judged on the ground pairs.
    const bool off_ground = plain.off_ground.count > 0;
    Selection judged = off_ground ? plain.sel : all;
    int32_t must_leave_out = -1;
    LensFindings attempt = findings;
    LensStart lens =
        choose_lens(pairs, judged, plain_fits_of(off_ground ? plain.f : first), &attempt);
    findings.supported = attempt.supported;
    findings.criterion = attempt.criterion;
    for (int k = 0; k <= kLensTermCount; ++k) findings.score[k] = attempt.score[k];
    bool lens_shown = false;
    for (int chance = 0; chance < 2; ++chance) {
        if (lens.terms.kind != kLensNone) {
            lens_shown = true;
            findings = attempt;
            if (learn_lens(pairs, options, lens, judged, arena, &scratch, &learnt, &attempt) &&
                !(stands_out(learnt, pairs.count) && !stands_out(plain_judged, pairs.count)) &&
                (must_leave_out < 0 || learnt.left_out == must_leave_out)) {
                *out = learnt;
                out->lens_findings = attempt;
                if (pairs.master_kind == kMasterFisheye) {
                    rejudge_without_left_out(pairs, options, judged, arena, &scratch, out);
                }
                return QZFPTZ_EXT_OK;
            }
        }
        if (chance == 1) break;
        attempt = findings;
        lens = search_lens_again(pairs, options, search, first, arena, &scratch, &judged, &attempt,
                                 &must_leave_out);
    }
    // A lens the pairs show but that was not kept: the scatter they show is
    // the lens's as much as the clicks', and judged as 2 px clicks.
    if (lens_shown && search.noise.source == kNoiseHost && plain.noise.source == kNoisePairs) {
        Calibration at_fit_clicks;
        if (fill_calibration(pairs, options, search, &at_fit_clicks) == QZFPTZ_EXT_OK) {
            *out = at_fit_clicks;
            out->noise = plain.noise;
            out->noise.floor_deg = wrong_pair_floor_deg(kFitClickPx);
        }
    }
    out->lens_findings = findings;
    return QZFPTZ_EXT_OK;
}

}  // namespace fptz_ext
