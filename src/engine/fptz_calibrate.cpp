/*
 * Runs a calibration request for either camera kind. Master points and dome angles are first
 * brought into the form the solver expects, in the frame's point and angle tables, with pans made
 * contiguous across the seam; the solver then writes the block. One entry point sends the result
 * wherever the caller wants it, the other into the instance's own slots, and describes it in the
 * reply.
 */
#include "calib/fptz_calib.h"
#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "geometry/fptz_fisheye.h"
#include "qzfptz.h"

// Moves a set of pans (or azimuths) that straddles the 0/3600 seam to be
// contiguous around 0: when the spread exceeds a half turn, every value
// above 1800 drops by a full turn.
void fptz_unwrap_pans(int32_t *values, int32_t count, int32_t stride) {
    int64_t hi = 0;
    int64_t lo = 20000;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = values[i * stride];
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    // An empty set leaves hi - lo at -20000 and returns here. Pans 3590 and 10 differ by 3580 and
    // become -10 and 10, so their mean, from which the fixed fit starts, is 0 and not 1800.
    if (hi - lo <= 1800) return;
    for (int32_t i = 0; i < count; ++i) {
        int32_t &v = values[i * stride];
        if (v > 1800) v -= 3600;
    }
}

void fptz_fisheye_master_angles(const FPTZ_CONTEXT *c, int32_t x, int32_t y, int32_t *pair) {
    double azimuth = 0;
    double elevation = 0;
    fptz_fisheye_lens_angles(x, y, c->fisheye_cx, c->fisheye_cy, c->fisheye_radius, c->fisheye_c2,
                             c->fisheye_c1, c->fisheye_c0, &azimuth, &elevation);
    int32_t az = fptz::trunc_to_int32(azimuth);
    int32_t el = fptz::trunc_to_int32(elevation);
    if (el < 0) el = 0;
    if (el > 900) el = 900;
    // The half-turn shift maps -1800..1800 onto 0..3600, and the tests below correct by a single
    // turn: 1900 becomes 3700, then 100. Exactly 3600 stays as it is.
    az += 1800;
    if (az < 0) az += 3600;
    if (az > 3600) az -= 3600;
    pair[0] = az;
    pair[1] = el;
}

int32_t fptz_calibrate_detached(const FPTZ_FRAME *f, const FPTZ_REQUEST *r, double *fisheye_block,
                                int32_t *fisheye_block_size, FPTZ_FIXED_CALIB *fixed_block,
                                FPTZ_FIXED_FIT_DETAIL *detail) {
    FPTZ_CONTEXT *c = f->ctx;
    if (c->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        for (int32_t i = 0; i < r->count; ++i) {
            // For a fisheye the point table holds azimuth and elevation in decidegrees, not
            // pixels.
            fptz_fisheye_master_angles(c, r->master_x[i], r->master_y[i], f->point_table + 2 * i);
            f->angle_table[2 * i] = r->dome_pan[i];
            f->angle_table[2 * i + 1] = r->dome_tilt[i];
        }
        fptz_unwrap_pans(f->angle_table, r->count, 2);
        fptz_unwrap_pans(f->point_table, r->count, 2);
        return fptz_calibrate_fisheye(f->point_table, f->angle_table, r->count, fisheye_block,
                                      fisheye_block_size, f->solver_arena);
    }
    for (int32_t i = 0; i < r->count; ++i) {
        // The model's pan runs against the dome's; the tilt is not mirrored.
        f->angle_table[2 * i] = fptz::saturate_int32(int64_t{3600} - r->dome_pan[i]);
        f->angle_table[2 * i + 1] = r->dome_tilt[i];
    }
    fptz_unwrap_pans(f->angle_table, r->count, 2);
    for (int32_t i = 0; i < r->count; ++i) {
        int32_t *point = f->point_table + 2 * i;
        fptz_frame_to_reference(f, r->master_x[i], r->master_y[i], &point[0], &point[1]);
    }
    return fptz_calibrate_fixed_detailed(f->point_table, f->angle_table, r->count,
                                         FPTZ_REFERENCE_WIDTH_PX, f->reference_height, fixed_block,
                                         f->solver_arena, detail);
}

int32_t fptz_calibrate(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request, FPTZ_REPLY *reply) {
    FPTZ_CONTEXT *c = frame->ctx;
    const bool fisheye = c->camera_kind == QZFPTZ_CAMERA_FISHEYE;
    const int32_t result =
        fptz_calibrate_detached(frame, request, reinterpret_cast<double *>(c->calib_block),
                                &c->calib_block_size, frame->fixed_slot, nullptr);
    // The reply points into the instance's memory, not at a copy, and is filled in whatever the
    // result; a later fixed locate given another block overwrites the fixed slot.
    reply->block = fisheye ? static_cast<void *>(c->calib_block) : frame->fixed_slot;
    reply->block_size = fisheye ? c->calib_block_size : QZFPTZ_FIXED_BLOCK_SIZE;
    return result;
}
