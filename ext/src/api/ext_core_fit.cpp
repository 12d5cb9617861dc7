/*
 * Fits the core's own calibration to the pairs a caller keeps and reports how well the result
 * points. Normalized master positions become pixels, the kept pairs are packed, and the core
 * engine fits them on local tables and a local fixed slot. Pairs are then sent through the core's
 * locate maths and compared with their recorded dome positions as angles. Camera kind decides
 * which half of the fit counts: the fisheye matrix or the fixed block. The report is filled for a
 * refused fit too, but the block is handed out only for an accepted one.
 */
#include "api/ext_core_fit.h"

#include <cmath>
#include <cstring>

#include "api/ext_instance.h"
#include "calib/fptz_calib.h"
#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/ext_rays.h"
#include "geometry/ext_vec.h"
#include "geometry/fptz_fisheye.h"

namespace fptz_ext {

namespace {

// The pairs as QZFPTZ_Cali would hand them to the engine: master
// positions in whole pixels, in the caller's order, without the left-out
// ones.
struct CorePairs {
    // Only the first count entries hold pairs; they are packed without gaps, so a position here
    // differs from the caller's index once a pair is left out.
    int32_t count;
    int32_t index[kMaxPairs];  // caller's index of each kept pair
    int32_t x[kMaxPairs], y[kMaxPairs], pan[kMaxPairs], tilt[kMaxPairs];
};

struct Tables {
    int32_t points[2 * kMaxPairs];
    int32_t angles[2 * kMaxPairs];
};

struct CoreFit {
    int32_t status;  // the core's: 1, or -1 for a refused fixed fit
    double fisheye[9];
    int32_t fisheye_size;
    FPTZ_FIXED_CALIB fixed;
    FPTZ_FIXED_FIT_DETAIL detail;
};

// The frame keeps bare pointers to the tables and the slot, so both must outlive every use of it.
FPTZ_FRAME frame_of(FPTZ_CONTEXT *ctx, Tables *t, FPTZ_FIXED_CALIB *slot) {
    FPTZ_FRAME f{};
    f.ctx = ctx;
    f.solver_arena = solver_arena(ctx).base;
    f.fixed_slot = slot;
    f.point_table = t->points;
    f.angle_table = t->angles;
    f.lens_correction = fptz_lens_correction_on(ctx);
    f.reference_height = fptz_reference_height(ctx);
    return f;
}

// The core's fit of the kept pairs, skipping one more (or none: -1).
void run_core_fit(FPTZ_CONTEXT *ctx, const CorePairs &p, int32_t skip, CoreFit *out) {
    // The index array stays zero in this copy, as the engine gets only the coordinates. skip is a
    // position among the kept pairs, not a caller's index.
    CorePairs q{};
    for (int32_t k = 0; k < p.count; ++k) {
        if (k == skip) continue;
        q.x[q.count] = p.x[k];
        q.y[q.count] = p.y[k];
        q.pan[q.count] = p.pan[k];
        q.tilt[q.count] = p.tilt[k];
        ++q.count;
    }
    Tables tables;
    FPTZ_FIXED_CALIB slot{};
    const FPTZ_FRAME f = frame_of(ctx, &tables, &slot);
    FPTZ_REQUEST r{};
    r.kind = FPTZ_REQ_CALIBRATE;
    r.count = q.count;
    r.master_x = q.x;
    r.master_y = q.y;
    r.dome_pan = q.pan;
    r.dome_tilt = q.tilt;
    out->detail = FPTZ_FIXED_FIT_DETAIL{};
    out->status = fptz_calibrate_detached(&f, &r, out->fisheye, &out->fisheye_size, &out->fixed,
                                          &out->detail);
}

// Where the core's locate points for a calibration pair, as a dome ray.
void core_pointing(FPTZ_CONTEXT *ctx, const CoreFit &fit, int32_t x, int32_t y, double *ray) {
    if (ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        FPTZ_FISHEYE_CALIB block;
        std::memcpy(block.rot, fit.fisheye, sizeof block.rot);
        double pan = 0, tilt = 0;
        fptz_fisheye_point_to_dome(x, y, ctx->fisheye_cx, ctx->fisheye_cy, ctx->fisheye_radius,
                                   ctx->fisheye_c2, ctx->fisheye_c1, ctx->fisheye_c0, &block, &pan,
                                   &tilt);
        dome_ray(fptz::trunc_to_int32(pan), fptz::trunc_to_int32(tilt), ray);
        return;
    }
    Tables tables;
    // The frame needs a writable slot, so the fit is copied and stays as it was.
    FPTZ_FIXED_CALIB slot = fit.fixed;
    const FPTZ_FRAME f = frame_of(ctx, &tables, &slot);
    int32_t point[2] = {0, 0};
    fptz_frame_to_reference(&f, x, y, &point[0], &point[1]);
    int32_t model[2] = {0, 0};
    fptz_fixed_point_to_dome(&slot, point, model);
    // The model's pan runs opposite to the dome's: 900 becomes 2700.
    dome_ray(3600 - model[0], model[1], ray);
}

// Comparing directions instead of raw numbers keeps a pan just below a full turn close to one just
// above zero.
double error_deg(FPTZ_CONTEXT *ctx, const CoreFit &fit, int32_t x, int32_t y, int32_t pan,
                 int32_t tilt) {
    double pointed[3], read[3];
    core_pointing(ctx, fit, x, y, pointed);
    dome_ray(pan, tilt, read);
    return angle_deg(read, pointed);
}

// Only the upper end is clamped: 3000000000 becomes 2147483647.
int32_t saturate_share(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

// The caller must keep param->count within kMaxPairs, as the local arrays are filled without a
// check.
int32_t calibrate_core(void *memory, const QZFPTZ_EXT_CALI_PARAM *param, const uint8_t *leave_out,
                       void *block, int32_t *block_size, QZFPTZ_EXT_REPORT *report) {
    FPTZ_CONTEXT *ctx = fptz_context(memory);
    const bool fisheye = ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE;
    CorePairs pairs{};
    int32_t px[kMaxPairs], py[kMaxPairs];
    for (int32_t i = 0; i < param->count; ++i) {
        px[i] = fptz::norm_to_pixels(param->master_x[i], param->image_width);
        py[i] = fptz::norm_to_pixels(param->master_y[i], param->image_height);
        if (leave_out != nullptr && leave_out[i] != 0) continue;
        pairs.index[pairs.count] = i;
        pairs.x[pairs.count] = px[i];
        pairs.y[pairs.count] = py[i];
        pairs.pan[pairs.count] = param->dome_pan[i];
        pairs.tilt[pairs.count] = param->dome_tilt[i];
        ++pairs.count;
    }
    // Nothing has been written to the outputs yet, and the mean further down relies on at least
    // one kept pair.
    if (pairs.count < 1) return QZFPTZ_EXT_ERR_TOO_FEW_PAIRS;

    CoreFit fit;
    run_core_fit(ctx, pairs, -1, &fit);

    QZFPTZ_EXT_REPORT r;
    std::memset(&r, 0, sizeof r);
    r.model = fisheye ? QZFPTZ_EXT_MODEL_CORE_FISHEYE : QZFPTZ_EXT_MODEL_CORE_FIXED;
    r.reason = QZFPTZ_EXT_REASON_CORE;
    r.count = param->count;
    r.used_count = pairs.count;
    r.left_out = -1;
    r.rotation_loo_deg = -1;
    r.plane_loo_deg = -1;
    r.level_loo_deg = -1;
    double sum = 0;
    for (int32_t i = 0; i < param->count; ++i) {
        // Left-out pairs get a residual as well, which shows how the fit does on pairs it never
        // saw; they do not enter the RMS.
        r.residual_deg[i] =
            error_deg(ctx, fit, px[i], py[i], param->dome_pan[i], param->dome_tilt[i]);
        r.loo_deg[i] = -1;
        if (!fisheye) r.fixed_share[i] = -1;
    }
    // With pair 1 of four left out, k = 1 stands for i = 2, so share[1] lands in fixed_share[2].
    for (int32_t k = 0; k < pairs.count; ++k) {
        const int32_t i = pairs.index[k];
        sum += r.residual_deg[i] * r.residual_deg[i];
        if (fisheye && pairs.count > 1) {
            CoreFit without;
            // Each kept pair is judged by a fit made without it. A single kept pair would leave
            // nothing to fit, so its value stays -1.
            run_core_fit(ctx, pairs, k, &without);
            r.loo_deg[i] =
                error_deg(ctx, without, px[i], py[i], param->dome_pan[i], param->dome_tilt[i]);
        }
        if (!fisheye) r.fixed_share[i] = saturate_share(fit.detail.share[k]);
    }
    r.rms_residual_deg = std::sqrt(sum / pairs.count);
    if (fisheye) {
        const double *m = fit.fisheye;
        double dev = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Dot product of columns i and j; a pure rotation gives the identity. Twice the
                // identity gives 4 on the diagonal, errors of 3, and a deviation of sqrt(27),
                // about 5.2.
                const double g = m[i] * m[j] + m[3 + i] * m[3 + j] + m[6 + i] * m[6 + j];
                const double e = g - (i == j ? 1.0 : 0.0);
                dev += e * e;
            }
        }
        r.fisheye_orthogonality = std::sqrt(dev);
        r.fisheye_det = det3(m);
    } else {
        r.fixed_passed = fit.status == 1 ? 1 : 0;
        r.fixed_residual_sum = fit.detail.total;
        const int32_t values[6] = {fit.fixed.focal_x,  fit.fixed.focal_y,    fit.fixed.center_x,
                                   fit.fixed.center_y, fit.fixed.pan_offset, fit.fixed.tilt_offset};
        std::memcpy(r.fixed_values, values, sizeof values);
    }
    // Must come before the refusal below, so that a refused caller still gets the residuals and
    // shares.
    std::memcpy(report, &r, sizeof r);
    if (fit.status != 1) return QZFPTZ_EXT_ERR_REFUSED;
    if (fisheye) {
        std::memcpy(block, fit.fisheye, QZFPTZ_FISHEYE_BLOCK_SIZE);
        *block_size = QZFPTZ_FISHEYE_BLOCK_SIZE;
    } else {
        std::memcpy(block, &fit.fixed, QZFPTZ_FIXED_BLOCK_SIZE);
        *block_size = QZFPTZ_FIXED_BLOCK_SIZE;
    }
    return QZFPTZ_EXT_OK;
}

}  // namespace fptz_ext
