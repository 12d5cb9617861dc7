#include "fixed_fit_loop.h"

#include <cmath>
#include <cstring>

namespace bench {

namespace {

// The library's constants and helpers, repeated so that this copy does not
// depend on where the library keeps them.
constexpr double kPi = 3.1415926;
constexpr int kIterations = 1000;
constexpr double kStepLimit = 7;
constexpr double kFocalFloor = 200;
constexpr int kParams = 6;
enum Param { FX, FY, PAN, TILT, CX, CY };

int32_t trunc_to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double limit_step(double d) {
    if (d > kStepLimit) return kStepLimit;
    if (d < -kStepLimit) return -kStepLimit;
    return d;
}

int64_t residual_share(double e) {
    if (std::isnan(e)) return INT64_C(1) << 40;
    const int32_t t = trunc_to_int32(e);
    return t < 0 ? -static_cast<int64_t>(t) : t;
}

void unwrap(std::vector<int32_t> &v) {
    int64_t hi = 0;
    int64_t lo = 20000;
    for (int32_t p : v) {
        if (p > hi) hi = p;
        if (p < lo) lo = p;
    }
    if (hi - lo <= 1800) return;
    for (int32_t &p : v) {
        if (p > 1800) p -= 3600;
    }
}

}  // namespace

FitInput fit_input(const Pairs &pairs) {
    FitInput in;
    for (int32_t i = 0; i < pairs.count(); ++i) {
        in.x.push_back(static_cast<int32_t>(static_cast<int64_t>(pairs.x[i]) * kImageWidth / 8192));
        in.y.push_back(
            static_cast<int32_t>(static_cast<int64_t>(pairs.y[i]) * kImageHeight / 8192));
        in.pan.push_back(3600 - pairs.pan[i]);
        in.tilt.push_back(pairs.tilt[i]);
    }
    unwrap(in.pan);
    return in;
}

FixedFitLoop::FixedFitLoop(int32_t count)
    : jac_(static_cast<size_t>(2 * count) * kParams),
      pinv_(static_cast<size_t>(2 * count) * kParams),
      residuals_(static_cast<size_t>(2 * count)),
      tilt_sin_(static_cast<size_t>(count)),
      tilt_cos_(static_cast<size_t>(count)) {}

FitResult FixedFitLoop::run(const FitInput &in, PinvRoutine *pinv) {
    const int32_t n = in.count();
    const int32_t rows = 2 * n;
    const int32_t *x = in.x.data();
    const int32_t *y = in.y.data();
    const int32_t *pan = in.pan.data();
    const int32_t *tilt = in.tilt.data();
    double *residuals = residuals_.data();
    double *j_data = jac_.data();
    std::memset(pinv_.data(), 0, pinv_.size() * sizeof(double));

    double pan_sum = 0;
    double tilt_sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        pan_sum += pan[i];
        tilt_sum += tilt[i];
    }
    double p[kParams];
    p[FX] = 800;
    p[FY] = 800;
    p[PAN] = pan_sum / static_cast<double>(10 * n);
    p[TILT] = tilt_sum / static_cast<double>(10 * n);
    p[CX] = kImageWidth / 2;
    p[CY] = kImageHeight / 2;

    std::vector<double> &tilt_sin = tilt_sin_;
    std::vector<double> &tilt_cos = tilt_cos_;
    for (int32_t i = 0; i < n; ++i) {
        const double b = (tilt[i] / 10.0) * kPi / 180;
        tilt_sin[i] = std::sin(b);
        tilt_cos[i] = std::cos(b);
    }

    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double tau = p[TILT] * kPi / 180;
        const double st = std::sin(tau);
        const double ct = std::cos(tau);
        for (int32_t i = 0; i < n; ++i) {
            const double a = (pan[i] / 10.0 - p[PAN]) * kPi / 180;
            const double sa = std::sin(a);
            const double ca = std::cos(a);
            const double sb = tilt_sin[i];
            const double cb = tilt_cos[i];
            const double forward = st * sb + cb * ct * ca;
            const double down = sb * ct - cb * st * ca;
            const double dx = x[i] - p[CX];
            const double dy = y[i] - p[CY];
            residuals[2 * i] = forward * dx - p[FX] * cb * sa;
            residuals[2 * i + 1] = forward * dy - p[FY] * down;
            double *rx = j_data + static_cast<size_t>(2 * i) * kParams;
            double *ry = rx + kParams;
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

        if (pinv != nullptr) pinv->run(j_data, pinv_.data());

        double step[kParams];
        for (int k = 0; k < kParams; ++k) {
            const double *row = pinv_.data() + static_cast<size_t>(k) * rows;
            double sum = 0;
            for (int32_t j = 0; j < rows; ++j) sum += row[j] * residuals[j];
            step[k] = limit_step(sum);
        }
        p[FX] -= step[FX];
        if (p[FX] < kFocalFloor) p[FX] = kFocalFloor;
        p[FY] -= step[FY];
        if (p[FY] < kFocalFloor) p[FY] = kFocalFloor;
        p[PAN] -= step[PAN];
        p[TILT] -= step[TILT];
        p[CX] -= step[CX];
        p[CY] -= step[CY];
    }

    int64_t total = 0;
    for (int32_t j = 0; j < rows; ++j) total += residual_share(residuals[j]);
    FitResult r{};
    r.words[0] = trunc_to_int32(p[FX] * 10);
    r.words[1] = trunc_to_int32(p[FY] * 10);
    r.words[2] = trunc_to_int32(p[CX]);
    r.words[3] = trunc_to_int32(p[CY]);
    r.words[4] = trunc_to_int32(p[PAN] * 10);
    r.words[5] = trunc_to_int32(p[TILT] * 10);
    r.status = total <= 100 ? 1 : -1;
    return r;
}

}  // namespace bench
