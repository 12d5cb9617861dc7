#include "fit/ext_calibrate.h"

#include <cmath>

#include "fit/ext_refine.h"
#include "geometry/ext_rays.h"
#include "geometry/ext_vec.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

constexpr int32_t kFullIterations = 100;
constexpr int32_t kLooIterations = 30;
// A wrong pair is looked for among this many pairs or more.
constexpr int32_t kRobustMinPairs = 8;
// ...and found when its leave-one-out error exceeds both of these.
constexpr double kOutlierFloorDeg = 1.0;
constexpr double kOutlierOverMedian = 6.0;
// A model with more parameters is chosen only when its leave-one-out error
// is below this fraction of the simpler one's: with as few as 8 pairs the
// extra parameters fit noise as well.
constexpr double kSimplerMargin = 0.7;

int32_t model_min_pairs(ModelKind kind) {
    return kind == kRotationFisheye ? 2 : 4;
}

bool fit_rotation(const PairSet &pairs, const Selection &sel, Arena arena, Model *m) {
    *m = Model{};
    if (pairs.master_kind == kMasterFisheye) {
        m->kind = kRotationFisheye;
        if (!fit_rotation_procrustes(pairs, sel, arena, m->r)) return false;
    } else {
        double h[9];
        if (!fit_plane_linear(pairs, sel, arena, h)) return false;
        if (!rotation_fixed_from_plane(h, arena, m)) return false;
    }
    return refine(pairs, sel, m, kFullIterations) >= 0;
}

// Started from the rotation: the dome at the master's place.
bool fit_level(const PairSet &pairs, const Selection &sel, const Model &rotation, Model *m) {
    *m = Model{};
    m->kind = rotation.kind == kRotationFixed ? kLevelPlaneFixed : kLevelPlane;
    for (int k = 0; k < 9; ++k) m->r[k] = rotation.r[k];
    for (int k = 0; k < 4; ++k) m->a[k] = rotation.a[k];
    for (int k = 0; k < 3; ++k) m->n[k] = m->r[6 + k];
    return refine(pairs, sel, m, kFullIterations) >= 0;
}

bool fit_plane(const PairSet &pairs, const Selection &sel, Arena arena, Model *m) {
    *m = Model{};
    m->kind = kPlane;
    if (!fit_plane_linear(pairs, sel, arena, m->h)) return false;
    return refine(pairs, sel, m, kFullIterations) >= 0;
}

// The candidate models in order of their parameter count.
enum Candidate { kCandRotation = 0, kCandLevel = 1, kCandPlane = 2, kCandidates = 3 };

struct Fits {
    bool ok[kCandidates];
    Model model[kCandidates];
    double loo[kCandidates][kMaxPairs];
    double rest[kCandidates][kMaxPairs];  // the other pairs' rms error without each pair
    double rms[kCandidates];
};

int32_t public_model(int32_t candidate) {
    if (candidate == kCandRotation) return QZFPTZ_EXT_MODEL_ROTATION;
    if (candidate == kCandLevel) return QZFPTZ_EXT_MODEL_LEVEL_PLANE;
    return QZFPTZ_EXT_MODEL_PLANE;
}

void fit_all(const PairSet &pairs, const Selection &sel, Arena arena, Fits *f) {
    const bool fisheye = pairs.master_kind == kMasterFisheye;
    const ModelKind rotation_kind = fisheye ? kRotationFisheye : kRotationFixed;
    f->ok[kCandRotation] = sel.count >= model_min_pairs(rotation_kind) &&
                           fit_rotation(pairs, sel, arena, &f->model[kCandRotation]);
    f->ok[kCandLevel] = sel.count >= 4 && f->ok[kCandRotation] &&
                        fit_level(pairs, sel, f->model[kCandRotation], &f->model[kCandLevel]);
    f->ok[kCandPlane] = sel.count >= 4 && fit_plane(pairs, sel, arena, &f->model[kCandPlane]);
    for (int c = 0; c < kCandidates; ++c) {
        f->rms[c] = -1;
        for (int32_t i = 0; i < kMaxPairs; ++i) f->loo[c][i] = -1;
        if (!f->ok[c]) continue;
        const int32_t need = c == kCandRotation ? model_min_pairs(rotation_kind) : 4;
        f->rms[c] = leave_one_out(pairs, sel, f->model[c], need, f->loo[c], f->rest[c]);
    }
}

// The pair whose leave-one-out error stands out, or -1: the pair without
// which the others fit best, when its own error is far beyond theirs.
int32_t find_wrong_pair(const PairSet &pairs, const Selection &sel, const Fits &f) {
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
    const double own = f.loo[best_model][best];
    const double others = f.rest[best_model][best];
    if (own > kOutlierFloorDeg && own > kOutlierOverMedian * others) return best;
    return -1;
}

// The same search with every model fitted afresh without each pair, for a
// fit that one far-off pair has dragged so far that refits started from it
// stay near it (a swapped pan and tilt can turn a dome ray around).
int32_t find_wrong_pair_afresh(const PairSet &pairs, const Selection &sel, Arena arena) {
    int32_t best = -1;
    double best_rest = 0, best_own = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const Selection without = select_without(sel, i);
        Model m[kCandidates];
        bool ok[kCandidates];
        ok[kCandRotation] = fit_rotation(pairs, without, arena, &m[kCandRotation]);
        ok[kCandLevel] =
            ok[kCandRotation] && fit_level(pairs, without, m[kCandRotation], &m[kCandLevel]);
        ok[kCandPlane] = fit_plane(pairs, without, arena, &m[kCandPlane]);
        for (int c = 0; c < kCandidates; ++c) {
            if (!ok[c]) continue;
            double map[9];
            model_matrix(m[c], nullptr, map);
            double s2 = 0;
            for (int32_t j = 0; j < pairs.count; ++j) {
                if (!without.use[j]) continue;
                const double e = pair_error_deg(pairs, j, map);
                s2 += e * e;
            }
            const double rest = std::sqrt(s2 / without.count);
            if (best < 0 || rest < best_rest) {
                best = i;
                best_rest = rest;
                best_own = pair_error_deg(pairs, i, map);
            }
        }
    }
    if (best >= 0 && best_own > kOutlierFloorDeg && best_own > kOutlierOverMedian * best_rest) {
        return best;
    }
    return -1;
}

// Whether even the best model misses the pairs by more than a wrong pair's
// floor: then the refits of the leave-one-out started from it prove little.
bool fits_poorly(const Fits &f) {
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] >= 0 && f.rms[c] <= kOutlierFloorDeg) return false;
    }
    return true;
}

// The candidate for QZFPTZ_EXT_MODEL_AUTO, or -1 when none was fitted.
int32_t choose(const Fits &f, bool fixed_master, int32_t *reason) {
    int32_t best = -1;
    bool compared = false;
    for (int c = 0; c < kCandidates; ++c) {
        if (f.rms[c] < 0) continue;
        if (best < 0) {
            best = c;
        } else {
            compared = true;
            if (f.rms[c] < kSimplerMargin * f.rms[best]) best = c;
        }
    }
    *reason = QZFPTZ_EXT_REASON_LOWER_LOO;
    if (compared) return best;
    // Too few pairs to compare: a fisheye keeps the rotation, which needs
    // the fewest; a fixed master the plane, its general map.
    *reason = QZFPTZ_EXT_REASON_FEW_PAIRS;
    if (fixed_master && f.ok[kCandPlane]) return kCandPlane;
    for (int c = 0; c < kCandidates; ++c) {
        if (f.ok[c]) return c;
    }
    return -1;
}

// The metric geometry: from the level dome's plane, or for a dome that is
// not level from the free plane refitted as R (I - t n^T).
bool recover_geometry(const PairSet &pairs, const Selection &sel, const Fits &f, bool level,
                      double height, Calibration *out) {
    Model m = f.model[kCandLevel];
    if (!level) {
        m = Model{};
        m.kind = kMetricPlane;
        for (int k = 0; k < 9; ++k) m.r[k] = f.model[kCandRotation].r[k];
        m.n[0] = m.r[6];
        m.n[1] = m.r[7];
        m.n[2] = m.r[8];
        if (refine(pairs, sel, &m, 2 * kFullIterations) < 0) return false;
    }
    for (int k = 0; k < 9; ++k) out->rotation[k] = m.r[k];
    for (int k = 0; k < 3; ++k) {
        out->offset[k] = height * m.t[k];
        out->normal[k] = m.n[k];
    }
    out->height = height;
    out->dome_height = height - dot3(m.n, out->offset);
    for (double v : out->offset) {
        if (!std::isfinite(v)) return false;
    }
    return std::isfinite(out->dome_height);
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
        double map[9];
        model_matrix(m, nullptr, map);
        errors[i] = pair_error_deg(pairs, i, map);
        if (rest != nullptr) {
            double s2 = 0;
            for (int32_t j = 0; j < pairs.count; ++j) {
                if (!without.use[j]) continue;
                const double e = pair_error_deg(pairs, j, map);
                s2 += e * e;
            }
            rest[i] = std::sqrt(s2 / without.count);
        }
        sum += errors[i] * errors[i];
    }
    return std::sqrt(sum / sel.count);
}

int32_t calibrate(const PairSet &pairs, const CalibrationOptions &options, Arena arena,
                  Calibration *out) {
    const int32_t n = pairs.count;
    if (n < min_pairs(options.model, pairs.master_kind)) return QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;

    Selection sel = select_all(n);
    Fits f;
    fit_all(pairs, sel, arena, &f);
    int32_t left_out = -1;
    if (!options.keep_all_pairs && n >= kRobustMinPairs) {
        left_out = find_wrong_pair(pairs, sel, f);
        if (left_out < 0 && fits_poorly(f)) left_out = find_wrong_pair_afresh(pairs, sel, arena);
        if (left_out >= 0) {
            sel = select_without(sel, left_out);
            fit_all(pairs, sel, arena, &f);
        }
    }

    // The model: asked for, or the one with the smallest leave-one-out
    // error, a simpler one kept unless clearly beaten.
    int32_t chosen = -1;
    int32_t reason = QZFPTZ_EXT_REASON_ASKED;
    if (options.model == QZFPTZ_EXT_MODEL_PLANE) {
        chosen = kCandPlane;
    } else if (options.model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        chosen = kCandLevel;
    } else if (options.model == QZFPTZ_EXT_MODEL_ROTATION) {
        chosen = kCandRotation;
    } else {
        chosen = choose(f, pairs.master_kind == kMasterFixed, &reason);
    }
    if (chosen < 0 || !f.ok[chosen]) return QZFPTZ_EXT_ERR_NO_FIT;

    const Model &model = f.model[chosen];
    *out = Calibration{};
    out->model = public_model(chosen);
    out->reason = reason;
    model_matrix(model, nullptr, out->map);
    for (double v : out->map) {
        if (!std::isfinite(v)) return QZFPTZ_EXT_ERR_NO_FIT;
    }
    out->used_count = sel.count;
    out->left_out = left_out;
    out->rotation_loo_rms = f.rms[kCandRotation];
    out->level_loo_rms = f.rms[kCandLevel];
    out->plane_loo_rms = f.rms[kCandPlane];
    const double *loo = f.loo[chosen];
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        out->residual[i] = pair_error_deg(pairs, i, out->map);
        out->loo[i] = sel.use[i] ? loo[i] : out->residual[i];
        if (sel.use[i]) sum += out->residual[i] * out->residual[i];
    }
    out->rms_residual = std::sqrt(sum / sel.count);

    if (options.mount_height > 0 && pairs.master_kind == kMasterFisheye && f.ok[kCandLevel]) {
        out->has_geometry =
            recover_geometry(pairs, sel, f, chosen != kCandPlane, options.mount_height, out);
        if (!out->has_geometry) {
            for (double &v : out->rotation) v = 0;
            for (double &v : out->offset) v = 0;
            for (double &v : out->normal) v = 0;
            out->height = 0;
            out->dome_height = 0;
        }
    }
    return QZFPTZ_EXT_OK;
}

}  // namespace fptz_ext
