// Fixed-camera pinhole model and the conversion of master pixels into the
// 1280-wide reference frame the model works in.
#ifndef FPTZ_FIXED_H
#define FPTZ_FIXED_H

#include <cstdint>

#include "common/fptz_numeric.h"

struct FPTZ_FIXED_CALIB {
    int32_t focal_x;      // 0.1 reference pixel
    int32_t focal_y;      // 0.1 reference pixel
    int32_t center_x;     // reference pixel
    int32_t center_y;     // reference pixel
    int32_t pan_offset;   // decidegree, model pan sense
    int32_t tilt_offset;  // decidegree below the horizontal
};
static_assert(sizeof(FPTZ_FIXED_CALIB) == 24, "fixed block is 24 bytes");

// Inline: a locate's points wait for it, and a call would stand between.
inline int32_t fptz_to_reference_frame(int32_t x, int32_t y, int32_t master_height,
                                       int32_t master_width, int32_t *out_x, int32_t *out_y,
                                       int32_t reference_height, int32_t reference_width) {
    *out_x = fptz::saturate_int32(static_cast<int64_t>(x) * reference_width / master_width);
    *out_y = fptz::saturate_int32(static_cast<int64_t>(y) * reference_height / master_height);
    return 1;
}

int32_t fptz_to_reference_frame_corrected(int32_t x, int32_t y, int32_t master_height,
                                          int32_t master_width, int32_t *out_x, int32_t *out_y,
                                          int32_t reference_height, int32_t reference_width,
                                          int32_t lens_scale, int32_t lens_radius);

// point: x, y in reference pixels; result: model pan, then tilt.
int32_t fptz_fixed_point_to_dome(const FPTZ_FIXED_CALIB *block, const int32_t *point,
                                 int32_t *result);

// The same for count <= FPTZ_FIXED_BATCH points (x, y pairs) into count
// (pan, tilt) pairs, with the same bits for each; the points' calls are
// interleaved.
constexpr int32_t FPTZ_FIXED_BATCH = 5;
void fptz_fixed_points_to_dome(const FPTZ_FIXED_CALIB *block, int32_t count, const int32_t *points,
                               int32_t *results);

#endif
