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

bool fit_plane(const PairSet &pairs, const Selection &sel, Arena arena, Model *m) {
    *m = Model{};
    m->kind = kPlane;
    if (!fit_plane_linear(pairs, sel, arena, m->h)) return false;
    return refine(pairs, sel, m, kFullIterations) >= 0;
}

double median_without(const double *v, const Selection &sel, int32_t n, int32_t skip) {
    double sorted[kMaxPairs];
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!sel.use[i] || i == skip) continue;
        // Insertion sort: at most 100 values.
        int32_t j = k++;
        while (j > 0 && sorted[j - 1] > v[i]) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = v[i];
    }
    if (k == 0) return 0;
    return k % 2 == 1 ? sorted[k / 2] : 0.5 * (sorted[k / 2 - 1] + sorted[k / 2]);
}

struct Fits {
    bool rotation_ok, plane_ok;
    Model rotation, plane;
    double rotation_loo[kMaxPairs], plane_loo[kMaxPairs];
    double rotation_rms, plane_rms;
};

void fit_both(const PairSet &pairs, const Selection &sel, Arena arena, Fits *f) {
    f->rotation_ok =
        sel.count >= model_min_pairs(pairs.master_kind == kMasterFisheye ? kRotationFisheye
                                                                         : kRotationFixed) &&
        fit_rotation(pairs, sel, arena, &f->rotation);
    f->plane_ok = sel.count >= 4 && fit_plane(pairs, sel, arena, &f->plane);
    f->rotation_rms = -1;
    f->plane_rms = -1;
    for (int32_t i = 0; i < kMaxPairs; ++i) {
        f->rotation_loo[i] = -1;
        f->plane_loo[i] = -1;
    }
    if (f->rotation_ok) {
        f->rotation_rms = leave_one_out(pairs, sel, f->rotation, model_min_pairs(f->rotation.kind),
                                        f->rotation_loo);
    }
    if (f->plane_ok) {
        f->plane_rms = leave_one_out(pairs, sel, f->plane, 4, f->plane_loo);
    }
}

// The pair whose leave-one-out error stands out from the others', or -1.
int32_t find_wrong_pair(const PairSet &pairs, const Selection &sel, const Fits &f) {
    // Judged by the model that predicts the typical pair better, so that
    // the one wrong pair cannot tip the choice.
    const double *loo = nullptr;
    double rotation_typical = -1;
    double plane_typical = -1;
    if (f.rotation_rms >= 0)
        rotation_typical = median_without(f.rotation_loo, sel, pairs.count, -1);
    if (f.plane_rms >= 0) plane_typical = median_without(f.plane_loo, sel, pairs.count, -1);
    if (rotation_typical >= 0 && (plane_typical < 0 || rotation_typical <= plane_typical)) {
        loo = f.rotation_loo;
    } else if (plane_typical >= 0) {
        loo = f.plane_loo;
    }
    if (loo == nullptr) return -1;
    int32_t worst = -1;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (sel.use[i] && (worst < 0 || loo[i] > loo[worst])) worst = i;
    }
    if (worst < 0) return -1;
    const double typical = median_without(loo, sel, pairs.count, worst);
    if (loo[worst] > kOutlierFloorDeg && loo[worst] > kOutlierOverMedian * typical) return worst;
    return -1;
}

bool recover_geometry(const PairSet &pairs, const Selection &sel, const Model &rotation,
                      double height, Calibration *out) {
    Model m{};
    m.kind = kMetricPlane;
    for (int k = 0; k < 9; ++k) m.r[k] = rotation.r[k];
    m.n[0] = m.r[6];
    m.n[1] = m.r[7];
    m.n[2] = m.r[8];
    if (refine(pairs, sel, &m, 2 * kFullIterations) < 0) return false;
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
    if (model == QZFPTZ_EXT_MODEL_PLANE) return 4;
    return master_kind == kMasterFisheye ? 2 : 4;
}

double leave_one_out(const PairSet &pairs, const Selection &sel, const Model &model,
                     int32_t min_count, double *errors) {
    for (int32_t i = 0; i < pairs.count; ++i) errors[i] = -1;
    if (sel.count - 1 < min_count || sel.count - 1 < 1) return -1;
    double sum = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        Model m = model;
        refine(pairs, select_without(sel, i), &m, kLooIterations);
        double map[9];
        model_matrix(m, nullptr, map);
        errors[i] = pair_error_deg(pairs, i, map);
        sum += errors[i] * errors[i];
    }
    return std::sqrt(sum / sel.count);
}

int32_t calibrate(const PairSet &pairs, const CalibrationOptions &options, Arena arena,
                  Calibration *out) {
    const int32_t n = pairs.count;
    if (n < min_pairs(options.model, pairs.master_kind)) return QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;

    Selection sel = select_all(n);
    Fits f{};
    fit_both(pairs, sel, arena, &f);
    int32_t left_out = -1;
    if (!options.keep_all_pairs && n >= kRobustMinPairs) {
        left_out = find_wrong_pair(pairs, sel, f);
        if (left_out >= 0) {
            sel = select_without(sel, left_out);
            fit_both(pairs, sel, arena, &f);
        }
    }

    // The model: asked for, or the one with the smaller leave-one-out error.
    bool plane = false;
    int32_t reason = QZFPTZ_EXT_REASON_ASKED;
    if (options.model == QZFPTZ_EXT_MODEL_PLANE) {
        plane = true;
    } else if (options.model == QZFPTZ_EXT_MODEL_ROTATION) {
        plane = false;
    } else if (f.rotation_rms >= 0 && f.plane_rms >= 0) {
        plane = f.plane_rms < f.rotation_rms;
        reason = QZFPTZ_EXT_REASON_LOWER_LOO;
    } else {
        // Too few pairs to compare: a fisheye keeps the rotation, which
        // needs the fewest; a fixed master the plane, its general map.
        plane = pairs.master_kind == kMasterFixed ? f.plane_ok : !f.rotation_ok;
        reason = QZFPTZ_EXT_REASON_FEW_PAIRS;
    }
    if (plane ? !f.plane_ok : !f.rotation_ok) return QZFPTZ_EXT_ERR_NO_FIT;

    const Model &chosen = plane ? f.plane : f.rotation;
    *out = Calibration{};
    out->model = plane ? QZFPTZ_EXT_MODEL_PLANE : QZFPTZ_EXT_MODEL_ROTATION;
    out->reason = reason;
    model_matrix(chosen, nullptr, out->map);
    for (double v : out->map) {
        if (!std::isfinite(v)) return QZFPTZ_EXT_ERR_NO_FIT;
    }
    out->used_count = sel.count;
    out->left_out = left_out;
    out->rotation_loo_rms = f.rotation_rms;
    out->plane_loo_rms = f.plane_rms;
    const double *loo = plane ? f.plane_loo : f.rotation_loo;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        out->residual[i] = pair_error_deg(pairs, i, out->map);
        out->loo[i] = sel.use[i] ? loo[i] : out->residual[i];
        if (sel.use[i]) sum += out->residual[i] * out->residual[i];
    }
    out->rms_residual = std::sqrt(sum / sel.count);

    if (options.mount_height > 0 && pairs.master_kind == kMasterFisheye && f.rotation_ok) {
        out->has_geometry = recover_geometry(pairs, sel, f.rotation, options.mount_height, out);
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
