/*
 * Fits the core's model to the caller's kept pairs and scores it in degrees between where the fit
 * points the dome and where the dome was read. calibrate_core turns the pairs into pixels, packs
 * the kept ones and fits them once; a fisheye master is then refitted without each kept pair in
 * turn. The report is written before a refusal returns, while the block and its size are set only
 * when the fit passed.
 */
#include "api/ext_core_fit.h"

#include <cmath>
#include <cstring>

#include "api/ext_records.h"
#include "engine/fptz_core.h"
#include "fit/ext_pairs.h"
#include "geometry/ext_rays.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// The pairs as QZFPTZ_Cali would hand them to the engine: master
// positions in whole pixels, in the caller's order, without the left-out
// ones.
struct CorePairs {
    int32_t count;
    int32_t index[kMaxPairs];  // caller's index of each kept pair
    int32_t x[kMaxPairs], y[kMaxPairs], pan[kMaxPairs], tilt[kMaxPairs];
};

// The core's fit of the kept pairs, skipping one more (or none: -1).
void run_core_fit(void *memory, const CorePairs &p, int32_t skip, fptz_core::Fit *out) {
    // skip counts positions among the kept pairs, not the caller's: with 4 kept and skip 1,
    // positions 0, 2 and 3 are fitted.
    CorePairs q{};
    for (int32_t k = 0; k < p.count; ++k) {
        if (k == skip) continue;
        q.x[q.count] = p.x[k];
        q.y[q.count] = p.y[k];
        q.pan[q.count] = p.pan[k];
        q.tilt[q.count] = p.tilt[k];
        ++q.count;
    }
    fptz_core::fit(memory, fptz_core::Pairs{q.x, q.y, q.pan, q.tilt, q.count}, out);
}

// Comparing rays instead of pan and tilt numbers keeps a large pan difference near the pan axis
// from counting as a large error.
double error_deg(void *memory, const fptz_core::Fit &fit, int32_t x, int32_t y, int32_t pan,
                 int32_t tilt) {
    int32_t pointed_pan = 0, pointed_tilt = 0;
    fptz_core::point_to_dome(memory, fit, x, y, &pointed_pan, &pointed_tilt);
    double pointed[3], read[3];
    dome_ray(pointed_pan, pointed_tilt, pointed);
    dome_ray(pan, tilt, read);
    return angle_deg(read, pointed);
}

// A share of 3000000000 is reported as 2147483647 instead of wrapping in the narrower field.
int32_t saturate_share(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

int32_t calibrate_core(void *memory, const QZFPTZ_EXT_CALI_PARAM *param, const uint8_t *leave_out,
                       void *block, int32_t *block_size, QZFPTZ_EXT_REPORT *report) {
    const bool fisheye = fptz_core::optics(memory).fisheye;
    CorePairs pairs{};
    int32_t px[kMaxPairs], py[kMaxPairs];
    for (int32_t i = 0; i < param->count; ++i) {
        // Filled before the leave-out test because left-out pairs get a residual too.
        px[i] = fptz_core::norm_to_pixels(param->master_x[i], param->image_width);
        py[i] = fptz_core::norm_to_pixels(param->master_y[i], param->image_height);
        if (leave_out != nullptr && leave_out[i] != 0) continue;
        pairs.index[pairs.count] = i;
        pairs.x[pairs.count] = px[i];
        pairs.y[pairs.count] = py[i];
        pairs.pan[pairs.count] = param->dome_pan[i];
        pairs.tilt[pairs.count] = param->dome_tilt[i];
        ++pairs.count;
    }
    // Returns before the report is touched, and keeps the mean below from dividing by zero.
    if (pairs.count < 1) return QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;

    fptz_core::Fit fit;
    run_core_fit(memory, pairs, -1, &fit);

    QZFPTZ_EXT_REPORT r;
    std::memset(&r, 0, sizeof r);
    r.model = fisheye ? QZFPTZ_EXT_MODEL_CORE_FISHEYE : QZFPTZ_EXT_MODEL_CORE_FIXED;
    r.reason = QZFPTZ_EXT_REASON_CORE;
    r.count = param->count;
    r.used_count = pairs.count;
    r.left_out = -1;
    r.master_kind = fisheye ? QZFPTZ_EXT_MASTER_FISHEYE : QZFPTZ_EXT_MASTER_FIXED;
    r.rotation_loo_deg = -1;
    r.plane_loo_deg = -1;
    r.level_loo_deg = -1;
    double sum = 0;
    for (int32_t i = 0; i < param->count; ++i) {
        r.residual_deg[i] =
            error_deg(memory, fit, px[i], py[i], param->dome_pan[i], param->dome_tilt[i]);
        // -1 means no value; a left-out pair keeps it here, as does every pair of a fixed master.
        r.loo_deg[i] = -1;
        if (!fisheye) r.fixed_share[i] = -1;
    }
    for (int32_t k = 0; k < pairs.count; ++k) {
        // k follows the packed pairs the engine saw, i the caller's order: with pair 1 of 4 left
        // out, k = 1 is i = 2.
        const int32_t i = pairs.index[k];
        sum += r.residual_deg[i] * r.residual_deg[i];
        // A refit needs at least one other pair, so a single kept pair has no leave-one-out error.
        if (fisheye && pairs.count > 1) {
            fptz_core::Fit without;
            run_core_fit(memory, pairs, k, &without);
            r.loo_deg[i] =
                error_deg(memory, without, px[i], py[i], param->dome_pan[i], param->dome_tilt[i]);
        }
        if (!fisheye) r.fixed_share[i] = saturate_share(fit.residual_share[k]);
    }
    r.rms_residual_deg = std::sqrt(sum / pairs.count);
    if (fisheye) {
        const double *m = fit.block.fisheye;
        double dev = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Dot product of columns i and j, so the root of the summed squares is 0 for an
                // orthogonal matrix; a rotation scaled by 1.1 has 1.21 on the diagonal and gives
                // about 0.36.
                const double g = m[i] * m[j] + m[3 + i] * m[3 + j] + m[6 + i] * m[6 + j];
                const double e = g - (i == j ? 1.0 : 0.0);
                dev += e * e;
            }
        }
        r.fisheye_orthogonality = std::sqrt(dev);
        r.fisheye_det = det3(m);
    } else {
        r.fixed_passed = fit.passed ? 1 : 0;
        r.fixed_residual_sum = fit.residual_total;
        std::memcpy(r.fixed_values, fit.block.fixed, sizeof r.fixed_values);
    }
    write_report(r, report);
    if (!fit.passed) return QZFPTZ_EXT_ERR_REFUSED;
    std::memcpy(block, &fit.block, static_cast<size_t>(fit.block_size));
    *block_size = fit.block_size;
    return QZFPTZ_EXT_OK;
}

}  // namespace fptz_ext
