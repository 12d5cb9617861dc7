/*
 * Recomputes the fixed-camera fit by Gauss-Newton iteration. Each pass linearises two equations
 * per pair around the current six parameters, solves the system through the pseudo-inverse and
 * subtracts the clamped step. The number of passes is fixed, with no early exit. The residuals,
 * shares and sum returned belong to the start of the last pass, while the parameters and the model
 * have moved one step further.
 */
#include "fixed_refit.h"

#include <cmath>

#include "common/fptz_numeric.h"
#include "fit_pinv.h"

namespace fptz_tool {

namespace {

// The library converts degrees and radians with this value of pi.
constexpr double kLibraryPi = 3.1415926;
constexpr double kStepLimit = 7;
constexpr double kFocalFloor = 200;
// Larger than any magnitude an int32 can have, so one NaN fails the bound, yet small enough that
// millions of them add up within int64.
constexpr int64_t kNoValue = INT64_C(1) << 40;

enum { FX, FY, PAN, TILT, CX, CY, PARAMS };

int64_t share(double e) {
    if (std::isnan(e)) return kNoValue;
    const int32_t t = trunc_to_int32(e);
    // Widened before the sign is turned, because the magnitude of the lowest int32 does not fit in
    // 32 bits.
    return t < 0 ? -static_cast<int64_t>(t) : t;
}

double limit_step(double d) {
    if (d > kStepLimit) return kStepLimit;
    if (d < -kStepLimit) return -kStepLimit;
    return d;  // NaN included
}

}  // namespace

Refit refit_fixed(const FixedModelInput &in) {
    const int n = static_cast<int>(in.x.size());
    Refit fit;
    // The means below divide by the number of pairs. The Refit returned here has sum 0, so
    // passes() is true for it.
    if (n == 0) return fit;
    double pan_sum = 0, tilt_sum = 0;
    for (int i = 0; i < n; ++i) {
        pan_sum += in.pan[i];
        tilt_sum += in.tilt[i];
    }
    double p[PARAMS];
    p[FX] = 800;
    p[FY] = 800;
    // Decidegrees to a mean in degrees: pans 100 and 300 give 400 / 20 = 20.
    p[PAN] = pan_sum / static_cast<double>(10 * n);
    p[TILT] = tilt_sum / static_cast<double>(10 * n);
    p[CX] = static_cast<double>(in.ref_width / 2);
    p[CY] = static_cast<double>(in.ref_height / 2);
    PseudoInverse pinv(2 * n, PARAMS);

    // Two rows per pair, 2i for x and 2i + 1 for y, with columns in the order of the enum.
    std::vector<double> jac(static_cast<size_t>(2 * n) * PARAMS);
    std::vector<double> r(static_cast<size_t>(2 * n));
    for (int iteration = 0; iteration < kRefitIterations; ++iteration) {
        const double tau = p[TILT] * kLibraryPi / 180;
        const double st = std::sin(tau), ct = std::cos(tau);
        for (int i = 0; i < n; ++i) {
            const double a = (in.pan[i] / 10.0 - p[PAN]) * kLibraryPi / 180;
            const double b = (in.tilt[i] / 10.0) * kLibraryPi / 180;
            const double sa = std::sin(a), ca = std::cos(a);
            const double sb = std::sin(b), cb = std::cos(b);
            // The dome ray in the master camera's frame: right, down, forward.
            const double forward = st * sb + cb * ct * ca;
            const double down = sb * ct - cb * st * ca;
            const double dx = in.x[i] - p[CX];
            const double dy = in.y[i] - p[CY];
            // Multiplied through by forward instead of dividing by it, so a ray with forward near
            // 0 does not blow up. Straight ahead, with all angles 0, forward is 1 and the residual
            // is just dx.
            r[2 * i] = forward * dx - p[FX] * cb * sa;
            r[2 * i + 1] = forward * dy - p[FY] * down;
            double *rx = &jac[static_cast<size_t>(2 * i) * PARAMS];
            double *ry = rx + PARAMS;
            rx[FX] = -sa * cb;
            rx[FY] = 0;
            // Raising the pan offset lowers a, which turns the signs of the pan terms. By tilt,
            // forward changes at the rate down, and down at the rate -forward.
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
        double step[PARAMS];
        pinv.solve(jac.data(), r.data(), step);
        for (double &s : step) s = limit_step(s);
        // The angle steps are per radian and applied as degrees, as the
        // library does: the angles creep rather than jump.
        p[FX] -= step[FX];
        if (p[FX] < kFocalFloor) p[FX] = kFocalFloor;
        p[FY] -= step[FY];
        if (p[FY] < kFocalFloor) p[FY] = kFocalFloor;
        p[PAN] -= step[PAN];
        p[TILT] -= step[TILT];
        p[CX] -= step[CX];
        p[CY] -= step[CY];
    }
    fit.fx = p[FX];
    fit.fy = p[FY];
    fit.pan = p[PAN];
    fit.tilt = p[TILT];
    fit.cx = p[CX];
    fit.cy = p[CY];
    // Focal lengths and angles go in as tenths, the centre as whole pixels: a pan of 12.37 becomes
    // 123.
    fit.model = {trunc_to_int32(p[FX] * 10),  trunc_to_int32(p[FY] * 10),
                 trunc_to_int32(p[CX]),       trunc_to_int32(p[CY]),
                 trunc_to_int32(p[PAN] * 10), trunc_to_int32(p[TILT] * 10)};
    for (int i = 0; i < n; ++i) {
        fit.ex.push_back(r[2 * i]);
        fit.ey.push_back(r[2 * i + 1]);
        const int64_t s = share(r[2 * i]) + share(r[2 * i + 1]);
        fit.shares.push_back(s);
        fit.sum += s;
    }
    return fit;
}

}  // namespace fptz_tool
