#include "api/ext_core_candidate.h"

#include <cmath>

#include "engine/fptz_core.h"
#include "fit/ext_refine.h"
#include "fit/ext_trust.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// The core's fit has focal lengths, centre and two angles.
constexpr int32_t kCoreParams = 6;
constexpr int32_t kMostPairs = 5;
// Taken over the chosen model only when its scatter is below this fraction
// of the chosen one's, and never when it is off itself.
constexpr double kCoreMargin = 0.7;
constexpr double kCoreOffScatterDeg = 0.5;

int32_t slot_of(int32_t model) {
    if (model == QZFPTZ_EXT_MODEL_ROTATION) return QZFPTZ_EXT_CANDIDATE_ROTATION;
    if (model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) return QZFPTZ_EXT_CANDIDATE_LEVEL_PLANE;
    return QZFPTZ_EXT_CANDIDATE_PLANE;
}

}  // namespace

void core_fixed_map(const int32_t *fixed, const Optics &o, double *map) {
    // The reference pixel of the extension's ray e is (h (1 + e0), v + h e1),
    // h half the reference width, v its middle row; the core's camera ray
    // of it is ((x - cx) / fx, (y - cy) / fy, 1).
    const double h = o.reference_width / 2;
    const double v = std::floor(o.reference_height / 2);
    const double fx = fixed[0] / 10.0, fy = fixed[1] / 10.0;
    const double k[9] = {h / fx, 0, (h - fixed[2]) / fx, 0, h / fy, (v - fixed[3]) / fy, 0, 0, 1};
    // Tilted down by beta, turned by the pan offset; the model's pan runs
    // against the dome's, so the dome's pan is minus the model's.
    double sb = 0, cb = 0, sp = 0, cp = 0;
    portable::sincos(fixed[5] / 10.0 / kDegPerRad, &sb, &cb);
    portable::sincos(fixed[4] / 10.0 / kDegPerRad, &sp, &cp);
    const double a[9] = {-sp, -cp * sb, cp * cb, -cp, sp * sb, -sp * cb, 0, cb, sb};
    mat_mul3(a, k, map);
}

void consider_core_fit(void *memory, const QZFPTZ_EXT_CALI_PARAM *param, const PairSet &pairs,
                       Calibration *c) {
    const int32_t n = pairs.count;
    if (pairs.master_kind != kMasterFixed || c->reason == QZFPTZ_EXT_REASON_ASKED ||
        c->lens.kind != kLensNone || c->left_out >= 0 || n > kMostPairs || n <= 3) {
        return;
    }
    int32_t x[kMaxPairs], y[kMaxPairs];
    for (int32_t i = 0; i < n; ++i) {
        x[i] = fptz_core::norm_to_pixels(param->master_x[i], param->image_width);
        y[i] = fptz_core::norm_to_pixels(param->master_y[i], param->image_height);
    }
    fptz_core::Fit fit;
    fptz_core::fit(memory, fptz_core::Pairs{x, y, param->dome_pan, param->dome_tilt, n}, &fit);
    if (!fit.passed) return;
    double map[9];
    core_fixed_map(fit.block.fixed, pairs.optics, map);
    double residual[kMaxPairs];
    double s2 = 0;
    for (int32_t i = 0; i < n; ++i) {
        residual[i] = pair_error_deg(pairs, i, map);
        s2 += residual[i] * residual[i];
    }
    for (double v : map) {
        if (!std::isfinite(v)) return;
    }
    const int32_t spare = 2 * n - kCoreParams;
    const double rms = std::sqrt(s2 / n);
    const double scatter = std::sqrt(s2 / spare);
    c->candidate_fitted[QZFPTZ_EXT_CANDIDATE_CORE] = true;
    c->candidate_spare[QZFPTZ_EXT_CANDIDATE_CORE] = spare;
    c->candidate_rms[QZFPTZ_EXT_CANDIDATE_CORE] = rms;
    c->candidate_scatter[QZFPTZ_EXT_CANDIDATE_CORE] = scatter;

    const double chosen = c->candidate_scatter[slot_of(c->model)];
    const bool better = chosen < 0 || scatter < kCoreMargin * chosen;
    if (!(scatter <= kCoreOffScatterDeg) || !better) return;
    c->model = QZFPTZ_EXT_MODEL_ROTATION;
    c->reason = QZFPTZ_EXT_REASON_CORE_RESIDUALS;
    for (int k = 0; k < 9; ++k) c->map[k] = map[k];
    for (int32_t i = 0; i < n; ++i) {
        c->residual[i] = residual[i];
        c->loo[i] = -1;
    }
    c->rms_residual = rms;
    c->checkable = true;
    const Selection all = select_all(n);
    c->expected_error = expected_error_deg(scatter, kCoreParams, n, view_over_spread(pairs, all));
    if (!std::isfinite(c->expected_error)) c->expected_error = -1;
}

}  // namespace fptz_ext
