// The two estimation solvers: the fisheye-to-dome matrix and the six
// fixed-camera parameters. All working memory comes from the solver arena.
#ifndef FPTZ_CALIB_H
#define FPTZ_CALIB_H

#include <cstdint>

#include "geometry/fptz_fixed.h"

constexpr int32_t FPTZ_CALIB_MAX_PAIRS = 100;
// The fixed-camera fit passes when its summed truncated residuals stay
// within this bound.
constexpr int64_t FPTZ_RESIDUAL_BOUND = 100;

// master_angles: count pairs (azimuth, elevation); dome_angles: count pairs
// (pan, tilt), decidegrees. Writes nine doubles to block and 72 to
// block_size. Always 1 for 1..100 pairs; -1, nothing written, otherwise.
int32_t fptz_calibrate_fisheye(const int32_t *master_angles, const int32_t *dome_angles,
                               int32_t count, double *block, int32_t *block_size, void *arena);

// points: count pairs (x, y) in reference pixels; angles: count pairs
// (pan, tilt) in the model's pan sense. 1 when the fit passes the residual
// test; -1 when it fails (the fitted block is written all the same) or when
// count is outside 1..100 (nothing written).
int32_t fptz_calibrate_fixed(const int32_t *points, const int32_t *angles, int32_t count,
                             int32_t reference_width, int32_t reference_height,
                             FPTZ_FIXED_CALIB *block, void *arena);

// How the fixed-camera fit's residual test judged it: the sum it compares
// with the bound and each pair's part of it (both residuals, truncated).
struct FPTZ_FIXED_FIT_DETAIL {
    int64_t total;
    int64_t share[FPTZ_CALIB_MAX_PAIRS];
};

// fptz_calibrate_fixed that also reports the residual test when detail is
// not null; the fit and its result are the same.
int32_t fptz_calibrate_fixed_detailed(const int32_t *points, const int32_t *angles, int32_t count,
                                      int32_t reference_width, int32_t reference_height,
                                      FPTZ_FIXED_CALIB *block, void *arena,
                                      FPTZ_FIXED_FIT_DETAIL *detail);

int32_t fptz_fit_fixed_camera_detailed(const int32_t *x, const int32_t *y, const int32_t *pan,
                                       const int32_t *tilt, int32_t count, int32_t reference_width,
                                       int32_t reference_height, int32_t *pan_offset,
                                       int32_t *tilt_offset, int32_t *center_x, int32_t *center_y,
                                       int32_t *focal_x, int32_t *focal_y, void *arena,
                                       FPTZ_FIXED_FIT_DETAIL *detail);

int32_t fptz_fit_fixed_camera(const int32_t *x, const int32_t *y, const int32_t *pan,
                              const int32_t *tilt, int32_t count, int32_t reference_width,
                              int32_t reference_height, int32_t *pan_offset, int32_t *tilt_offset,
                              int32_t *center_x, int32_t *center_y, int32_t *focal_x,
                              int32_t *focal_y, void *arena);

#endif
