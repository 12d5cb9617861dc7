#include <cmath>

#include "calib/fptz_arena.h"
#include "calib/fptz_calib.h"
#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"
#include "linalg/fptz_svd.h"

namespace {

constexpr int kIterations = 1000;
// Largest move of one parameter per iteration: pixels for the focal lengths
// and the centre, degrees for the two angles.
constexpr double kStepLimit = 7;
// Focal lengths never drop below this many reference pixels.
constexpr double kFocalFloor = 200;

enum Param { FX, FY, PAN, TILT, CX, CY, PARAM_COUNT };

double limit_step(double d) {
    if (d > kStepLimit) return kStepLimit;
    if (d < -kStepLimit) return -kStepLimit;
    return d;  // NaN included
}

// |trunc(e)|, or a value past any bound for a residual without a value.
int64_t residual_share(double e) {
    if (std::isnan(e)) return INT64_C(1) << 40;
    const int32_t t = fptz::trunc_to_int32(e);
    return t < 0 ? -static_cast<int64_t>(t) : t;
}

}  // namespace

int32_t fptz_fit_fixed_camera(const int32_t *x, const int32_t *y, const int32_t *pan,
                              const int32_t *tilt, int32_t count, int32_t reference_width,
                              int32_t reference_height, int32_t *pan_offset, int32_t *tilt_offset,
                              int32_t *center_x, int32_t *center_y, int32_t *focal_x,
                              int32_t *focal_y, void *arena) {
    return fptz_fit_fixed_camera_detailed(x, y, pan, tilt, count, reference_width, reference_height,
                                          pan_offset, tilt_offset, center_x, center_y, focal_x,
                                          focal_y, arena, nullptr);
}

int32_t fptz_fit_fixed_camera_detailed(const int32_t *x, const int32_t *y, const int32_t *pan,
                                       const int32_t *tilt, int32_t count, int32_t reference_width,
                                       int32_t reference_height, int32_t *pan_offset,
                                       int32_t *tilt_offset, int32_t *center_x, int32_t *center_y,
                                       int32_t *focal_x, int32_t *focal_y, void *arena,
                                       FPTZ_FIXED_FIT_DETAIL *detail) {
    if (count < 1 || count > FPTZ_CALIB_MAX_PAIRS) return -1;
    const int32_t n = count;
    const int32_t rows = 2 * n;

    fptz::ArenaCursor cursor(arena);
    double *j_data = cursor.take<double>(static_cast<size_t>(rows) * PARAM_COUNT);
    double *pinv_data = cursor.take<double>(static_cast<size_t>(PARAM_COUNT) * rows);
    unsigned char *svd_arena = cursor.take<unsigned char>(static_cast<size_t>(6000) * rows);
    // A region of 14 doubles for each pair the tables hold; the two
    // residuals of each pair use its start.
    double *residuals = cursor.take<double>(14 * 100);
    // The sine and cosine of each pair's tilt are the same in every
    // iteration: taken once, into the work arrays after the residuals.
    double *tilt_sin = residuals + 2 * 100;
    double *tilt_cos = residuals + 3 * 100;

    FPTZ_SVD_WORK_PARAM param{rows, PARAM_COUNT, svd_arena, 6000 * rows};
    FPTZ_SVD_WORK *work = fptz_svd_workspace_unfilled(param);
    const FPTZ_MAT jac{j_data, rows, PARAM_COUNT};
    const FPTZ_MAT pinv{pinv_data, PARAM_COUNT, rows};

    double pan_sum = 0;
    double tilt_sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        pan_sum += pan[i];
        tilt_sum += tilt[i];
    }
    double p[PARAM_COUNT];
    p[FX] = 800;
    p[FY] = 800;
    p[PAN] = pan_sum / static_cast<double>(10 * n);
    p[TILT] = tilt_sum / static_cast<double>(10 * n);
    // The centre starts at the frame's middle in whole pixels.
    p[CX] = reference_width / 2;   // NOLINT(bugprone-integer-division)
    p[CY] = reference_height / 2;  // NOLINT(bugprone-integer-division)

    for (int32_t i = 0; i < n; ++i) {
        const double b = (tilt[i] / 10.0) * FPTZ_PI / 180;
        tilt_sin[i] = std::sin(b);
        tilt_cos[i] = std::cos(b);
    }

    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double tau = p[TILT] * FPTZ_PI / 180;
        const double st = std::sin(tau);
        const double ct = std::cos(tau);
        for (int32_t i = 0; i < n; ++i) {
            const double a = (pan[i] / 10.0 - p[PAN]) * FPTZ_PI / 180;
            const double sa = std::sin(a);
            const double ca = std::cos(a);
            const double sb = tilt_sin[i];
            const double cb = tilt_cos[i];
            const double forward = st * sb + cb * ct * ca;
            const double down = sb * ct - cb * st * ca;
            const double dx = x[i] - p[CX];
            const double dy = y[i] - p[CY];

            // Cross-multiplied residuals: zero when the ray projects onto the point.
            residuals[2 * i] = forward * dx - p[FX] * cb * sa;
            residuals[2 * i + 1] = forward * dy - p[FY] * down;

            double *rx = j_data + static_cast<size_t>(2 * i) * PARAM_COUNT;
            double *ry = rx + PARAM_COUNT;
            rx[FX] = -sa * cb;
            rx[FY] = 0;
            rx[PAN] = ca * cb * p[FX] + ct * dx * cb * sa;
            rx[TILT] = dx * down;
            rx[CX] = -forward;
            rx[CY] = 0;
            ry[FX] = 0;
            ry[FY] = -down;
            ry[PAN] = sa * cb * st * p[FY] + cb * ct * sa * dy;
            ry[TILT] = down * dy + forward * p[FY];
            ry[CX] = 0;
            ry[CY] = -forward;
        }

        fptz_pinv(jac, work, pinv);

        double step[PARAM_COUNT];
        for (int k = 0; k < PARAM_COUNT; ++k) {
            const double *row = pinv_data + static_cast<size_t>(k) * rows;
            double sum = 0;
            for (int32_t j = 0; j < rows; ++j) sum += row[j] * residuals[j];
            step[k] = limit_step(sum);
        }
        // The angle steps are per radian but applied as degrees: the fit
        // creeps at most 7 degrees an iteration instead of jumping 57 times
        // as far.
        p[FX] -= step[FX];
        if (p[FX] < kFocalFloor) p[FX] = kFocalFloor;
        p[FY] -= step[FY];
        if (p[FY] < kFocalFloor) p[FY] = kFocalFloor;
        p[PAN] -= step[PAN];
        p[TILT] -= step[TILT];
        p[CX] -= step[CX];
        p[CY] -= step[CY];
    }

    // Judged by the residuals of the last linearisation, taken before its
    // update.
    int64_t total = 0;
    for (int32_t j = 0; j < rows; ++j) total += residual_share(residuals[j]);
    if (detail != nullptr) {
        detail->total = total;
        for (int32_t i = 0; i < n; ++i) {
            detail->share[i] =
                residual_share(residuals[2 * i]) + residual_share(residuals[2 * i + 1]);
        }
    }

    *pan_offset = fptz::trunc_to_int32(p[PAN] * 10);
    *tilt_offset = fptz::trunc_to_int32(p[TILT] * 10);
    *center_x = fptz::trunc_to_int32(p[CX]);
    *center_y = fptz::trunc_to_int32(p[CY]);
    *focal_x = fptz::trunc_to_int32(p[FX] * 10);
    *focal_y = fptz::trunc_to_int32(p[FY] * 10);
    return total <= FPTZ_RESIDUAL_BOUND ? 1 : -1;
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
    const int32_t result = fptz_fit_fixed_camera_detailed(
        xs, ys, pans, tilts, count, reference_width, reference_height, &fitted.pan_offset,
        &fitted.tilt_offset, &fitted.center_x, &fitted.center_y, &fitted.focal_x, &fitted.focal_y,
        cursor.here(), detail);
    *block = fitted;
    return result;
}
