// The fixed-camera fit's 1000 iterations over buffers the caller provides,
// with each step's pseudo-inverse taken by a routine the caller names: the
// library passes its own decomposition, the benchmarks other libraries'.
#ifndef FPTZ_FIXED_FIT_ITERATIONS_H
#define FPTZ_FIXED_FIT_ITERATIONS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "calib/fptz_calib.h"
#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"
#include "geometry/fptz_fixed.h"

namespace fptz {
namespace fixed_fit {

constexpr int kIterations = 1000;
// Largest move of one parameter per iteration: pixels for the focal lengths
// and the centre, degrees for the two angles.
constexpr double kStepLimit = 7;
// Focal lengths never drop below this many reference pixels.
constexpr double kFocalFloor = 200;

enum Param { FX, FY, PAN, TILT, CX, CY, PARAM_COUNT };

inline double limit_step(double d) {
    if (d > kStepLimit) return kStepLimit;
    if (d < -kStepLimit) return -kStepLimit;
    return d;  // NaN included
}

// |trunc(e)|, or a value past any bound for a residual without a value.
inline int64_t residual_share(double e) {
    if (std::isnan(e)) return INT64_C(1) << 40;
    const int32_t t = fptz::trunc_to_int32(e);
    return t < 0 ? -static_cast<int64_t>(t) : t;
}

// For count pairs: the Jacobian (2 count x 6, by rows), its pseudo-inverse
// (6 x 2 count, by rows), the residuals (2 count) and the sine and cosine of
// each pair's tilt (count each).
struct Buffers {
    double *jacobian;
    double *pinv;
    double *residuals;
    double *tilt_sin;
    double *tilt_cos;
};

// The fit of x, y (reference pixels) and pan, tilt (decidegrees, the model's
// pan sense) into *fitted; pseudo_inverse(jacobian, pinv) fills the buffer's
// pseudo-inverse from its Jacobian at every step. 1 when the residual test
// passes, -1 when it fails; detail, when not null, gets the test's sums.
template <typename PseudoInverse>
int32_t iterate(const int32_t *x, const int32_t *y, const int32_t *pan, const int32_t *tilt,
                int32_t count, int32_t reference_width, int32_t reference_height, const Buffers &b,
                PseudoInverse &&pseudo_inverse, FPTZ_FIXED_CALIB *fitted,
                FPTZ_FIXED_FIT_DETAIL *detail) {
    const int32_t n = count;
    const int32_t rows = 2 * n;
    double *residuals = b.residuals;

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

    // The sine and cosine of each pair's tilt are the same in every
    // iteration: taken once.
    for (int32_t i = 0; i < n; ++i) {
        const double t = (tilt[i] / 10.0) * FPTZ_PI / 180;
        b.tilt_sin[i] = std::sin(t);
        b.tilt_cos[i] = std::cos(t);
    }

    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double tau = p[TILT] * FPTZ_PI / 180;
        const double st = std::sin(tau);
        const double ct = std::cos(tau);
        for (int32_t i = 0; i < n; ++i) {
            const double a = (pan[i] / 10.0 - p[PAN]) * FPTZ_PI / 180;
            const double sa = std::sin(a);
            const double ca = std::cos(a);
            const double sb = b.tilt_sin[i];
            const double cb = b.tilt_cos[i];
            const double forward = st * sb + cb * ct * ca;
            const double down = sb * ct - cb * st * ca;
            const double dx = x[i] - p[CX];
            const double dy = y[i] - p[CY];

            // Cross-multiplied residuals: zero when the ray projects onto the point.
            residuals[2 * i] = forward * dx - p[FX] * cb * sa;
            residuals[2 * i + 1] = forward * dy - p[FY] * down;

            double *rx = b.jacobian + static_cast<size_t>(2 * i) * PARAM_COUNT;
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

        pseudo_inverse(static_cast<const double *>(b.jacobian), b.pinv);

        double step[PARAM_COUNT];
        for (int k = 0; k < PARAM_COUNT; ++k) {
            const double *row = b.pinv + static_cast<size_t>(k) * rows;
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

    fitted->pan_offset = fptz::trunc_to_int32(p[PAN] * 10);
    fitted->tilt_offset = fptz::trunc_to_int32(p[TILT] * 10);
    fitted->center_x = fptz::trunc_to_int32(p[CX]);
    fitted->center_y = fptz::trunc_to_int32(p[CY]);
    fitted->focal_x = fptz::trunc_to_int32(p[FX] * 10);
    fitted->focal_y = fptz::trunc_to_int32(p[FY] * 10);
    return total <= FPTZ_RESIDUAL_BOUND ? 1 : -1;
}

}  // namespace fixed_fit
}  // namespace fptz

#endif
