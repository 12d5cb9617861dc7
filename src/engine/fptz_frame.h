// What every request works with: the carved scratch regions and the values
// computed once per request from the configuration.
#ifndef FPTZ_FRAME_H
#define FPTZ_FRAME_H

#include <cstdint>

#include "calib/fptz_calib.h"
#include "common/fptz_context.h"
#include "common/fptz_request.h"
#include "geometry/fptz_constants.h"
#include "geometry/fptz_fixed.h"

constexpr int32_t FPTZ_SOLVER_ARENA_SIZE = 0x318000;
constexpr int32_t FPTZ_TABLE_PAIRS = 100;

struct FPTZ_FRAME {
    FPTZ_CONTEXT *ctx;
    unsigned char *solver_arena;
    FPTZ_FIXED_CALIB *fixed_slot;
    int32_t *point_table;  // pairs (x, y)
    int32_t *angle_table;  // pairs (pan, tilt)
    bool lens_correction;
    int32_t reference_height;
};

// Whether the configuration switches the fixed master's lens correction on.
bool fptz_lens_correction_on(const FPTZ_CONTEXT *c);

// Height of the fixed master's reference frame (video width nonzero).
int32_t fptz_reference_height(const FPTZ_CONTEXT *c);

// Converts a master pixel into the reference frame by the conversion the
// request's lens-correction flag selects.
inline void fptz_frame_to_reference(const FPTZ_FRAME *f, int32_t x, int32_t y, int32_t *out_x,
                                    int32_t *out_y) {
    const FPTZ_CONTEXT *c = f->ctx;
    if (f->lens_correction) {
        fptz_to_reference_frame_corrected(x, y, c->image_height, c->image_width, out_x, out_y,
                                          f->reference_height, FPTZ_REFERENCE_WIDTH_PX,
                                          c->lens_scale, c->lens_radius);
    } else {
        fptz_to_reference_frame(x, y, c->image_height, c->image_width, out_x, out_y,
                                f->reference_height, FPTZ_REFERENCE_WIDTH_PX);
    }
}

// Straightens a set of pans (every stride-th value) that straddles the
// 0/3600 seam: when the spread exceeds a half turn, values above 1800 drop
// by a full turn.
void fptz_unwrap_pans(int32_t *values, int32_t count, int32_t stride);

// A fisheye master pixel as the integer (azimuth, elevation) pair that a
// locate later rotates: the lens model, the elevation clamp and the
// half-turn shift.
void fptz_fisheye_master_angles(const FPTZ_CONTEXT *c, int32_t x, int32_t y, int32_t *pair);

int32_t fptz_locate(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request, FPTZ_REPLY *reply);
// The calibration of the request's pairs (pixels) into the given block
// (fisheye: nine doubles and their size; fixed: the six values, with the
// residual test's details when detail is not null), using the frame's
// tables and solver arena. fptz_calibrate is this into the instance's
// block slots; the result is the same wherever the block goes.
int32_t fptz_calibrate_detached(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request,
                                double *fisheye_block, int32_t *fisheye_block_size,
                                FPTZ_FIXED_CALIB *fixed_block, FPTZ_FIXED_FIT_DETAIL *detail);
int32_t fptz_calibrate(const FPTZ_FRAME *frame, const FPTZ_REQUEST *request, FPTZ_REPLY *reply);

#endif
