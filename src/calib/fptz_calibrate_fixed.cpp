/*
 * Fits a pinhole model of a fixed camera, two angle offsets, a centre and two focal lengths, to
 * matched image points and dome angles. The block-level entry points split interleaved pairs into
 * four arrays at the start of the arena and hand the rest of it to the fit. The fit carves its
 * matrices from that remainder, runs the shared iteration with the library's own pseudo-inverse
 * and passes on its verdict, 1 or -1. Nothing is kept between calls; the large buffers live in the
 * caller's arena.
 */
#include "calib/fptz_arena.h"
#include "calib/fptz_calib.h"
#include "calib/fptz_fixed_fit_iterations.h"
#include "linalg/fptz_svd.h"

int32_t fptz_fit_fixed_camera(const int32_t *x, const int32_t *y, const int32_t *pan,
                              const int32_t *tilt, int32_t count, int32_t reference_width,
                              int32_t reference_height, int32_t *pan_offset, int32_t *tilt_offset,
                              int32_t *center_x, int32_t *center_y, int32_t *focal_x,
                              int32_t *focal_y, void *arena) {
    return fptz_fit_fixed_camera_detailed(x, y, pan, tilt, count, reference_width, reference_height,
                                          pan_offset, tilt_offset, center_x, center_y, focal_x,
                                          focal_y, arena, nullptr);
}

// Angle offsets come back in decidegrees, the centre in whole reference pixels and the focal
// lengths in tenths of one, so a fitted focal length of 812.57 is returned as 8125.
int32_t fptz_fit_fixed_camera_detailed(const int32_t *x, const int32_t *y, const int32_t *pan,
                                       const int32_t *tilt, int32_t count, int32_t reference_width,
                                       int32_t reference_height, int32_t *pan_offset,
                                       int32_t *tilt_offset, int32_t *center_x, int32_t *center_y,
                                       int32_t *focal_x, int32_t *focal_y, void *arena,
                                       FPTZ_FIXED_FIT_DETAIL *detail) {
    // A count outside the range returns before any output is written, unlike a failed residual
    // test, which still delivers the fitted values.
    if (count < 1 || count > FPTZ_CALIB_MAX_PAIRS) return -1;
    // Each pair gives two equations, one for x and one for y: 10 pairs make a 20 by 6 Jacobian.
    const int32_t rows = 2 * count;
    constexpr int32_t params = fptz::fixed_fit::PARAM_COUNT;

    fptz::ArenaCursor cursor(arena);
    double *j_data = cursor.take<double>(static_cast<size_t>(rows) * params);
    double *pinv_data = cursor.take<double>(static_cast<size_t>(params) * rows);
    unsigned char *svd_arena = cursor.take<unsigned char>(static_cast<size_t>(6000) * rows);
    // A region of 14 doubles for each pair the tables hold: the residuals
    // take its first two hundred, the tilts' sines and cosines a hundred
    // each after them.
    double *residuals = cursor.take<double>(14 * 100);
    const fptz::fixed_fit::Buffers buffers{j_data, pinv_data, residuals, residuals + 2 * 100,
                                           residuals + 3 * 100};

    FPTZ_SVD_WORK_PARAM param{rows, params, svd_arena, 6000 * rows};
    FPTZ_SVD_WORK *work = fptz_svd_workspace_unfilled(param);
    // Both views alias the buffers given to the iteration, which rewrites the Jacobian at every
    // step; the callback can therefore ignore its pointer arguments and reuse one workspace
    // throughout.
    const FPTZ_MAT jac{j_data, rows, params};
    const FPTZ_MAT pinv{pinv_data, params, rows};

    FPTZ_FIXED_CALIB fitted{};
    const int32_t result = fptz::fixed_fit::iterate(
        x, y, pan, tilt, count, reference_width, reference_height, buffers,
        [&](const double *, double *) { fptz_pinv(jac, work, pinv); }, &fitted, detail);
    *pan_offset = fitted.pan_offset;
    *tilt_offset = fitted.tilt_offset;
    *center_x = fitted.center_x;
    *center_y = fitted.center_y;
    *focal_x = fitted.focal_x;
    *focal_y = fitted.focal_y;
    return result;
}

int32_t fptz_calibrate_fixed(const int32_t *points, const int32_t *angles, int32_t count,
                             int32_t reference_width, int32_t reference_height,
                             FPTZ_FIXED_CALIB *block, void *arena) {
    return fptz_calibrate_fixed_detailed(points, angles, count, reference_width, reference_height,
                                         block, arena, nullptr);
}

int32_t fptz_calibrate_fixed_detailed(const int32_t *points, const int32_t *angles, int32_t count,
                                      int32_t reference_width, int32_t reference_height,
                                      FPTZ_FIXED_CALIB *block, void *arena,
                                      FPTZ_FIXED_FIT_DETAIL *detail) {
    // Checked here as well because count sizes the four arrays below before the fit makes its own
    // check.
    if (count < 1 || count > FPTZ_CALIB_MAX_PAIRS) return -1;
    fptz::ArenaCursor cursor(arena);
    int32_t *xs = cursor.take<int32_t>(static_cast<size_t>(count));
    int32_t *ys = cursor.take<int32_t>(static_cast<size_t>(count));
    int32_t *pans = cursor.take<int32_t>(static_cast<size_t>(count));
    int32_t *tilts = cursor.take<int32_t>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        xs[i] = points[2 * i];
        ys[i] = points[2 * i + 1];
        pans[i] = angles[2 * i];
        tilts[i] = angles[2 * i + 1];
    }
    FPTZ_FIXED_CALIB fitted{};
    // cursor.here() starts past the four arrays, so the fit's matrices do not overwrite the
    // coordinates it is still reading.
    const int32_t result = fptz_fit_fixed_camera_detailed(
        xs, ys, pans, tilts, count, reference_width, reference_height, &fitted.pan_offset,
        &fitted.tilt_offset, &fitted.center_x, &fitted.center_y, &fitted.focal_x, &fitted.focal_y,
        cursor.here(), detail);
    *block = fitted;
    return result;
}
