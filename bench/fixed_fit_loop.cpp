/*
 * Turns host pairs into the fixed-camera fit's input and runs the library's iterations on it with
 * an exchangeable pseudo-inverse. The loop object owns the matrices and vectors, so repeated runs
 * reuse them.
 */
#include "fixed_fit_loop.h"

#include <cstring>

#include "calib/fptz_fixed_fit_iterations.h"
#include "engine/fptz_frame.h"

namespace bench {

FitInput fit_input(const Pairs &pairs) {
    FitInput in;
    for (int32_t i = 0; i < pairs.count(); ++i) {
        // The product is taken in 64 bits so that it cannot overflow; the division drops the
        // fraction.
        in.x.push_back(static_cast<int32_t>(static_cast<int64_t>(pairs.x[i]) * kImageWidth / 8192));
        in.y.push_back(
            static_cast<int32_t>(static_cast<int64_t>(pairs.y[i]) * kImageHeight / 8192));
        // Reverses the sense of the pan: 900 becomes 2700. The unwrap below needs all pans already
        // reversed.
        in.pan.push_back(3600 - pairs.pan[i]);
        in.tilt.push_back(pairs.tilt[i]);
    }
    fptz_unwrap_pans(in.pan.data(), in.count(), 1);
    return in;
}

// Two rows per pair: 100 pairs need a 200 x 6 Jacobian. The input given to run must have this same
// count.
FixedFitLoop::FixedFitLoop(int32_t count)
    : jac_(static_cast<size_t>(2 * count) * fptz::fixed_fit::PARAM_COUNT),
      pinv_(static_cast<size_t>(2 * count) * fptz::fixed_fit::PARAM_COUNT),
      residuals_(static_cast<size_t>(2 * count)),
      tilt_sin_(static_cast<size_t>(count)),
      tilt_cos_(static_cast<size_t>(count)) {}

FitResult FixedFitLoop::run(const FitInput &in, PinvRoutine *pinv) {
    // Without a routine the steps come from a zero pseudo-inverse.
    std::memset(pinv_.data(), 0, pinv_.size() * sizeof(double));
    const fptz::fixed_fit::Buffers buffers{jac_.data(), pinv_.data(), residuals_.data(),
                                           tilt_sin_.data(), tilt_cos_.data()};
    FitResult r{};
    r.status = fptz::fixed_fit::iterate(
        in.x.data(), in.y.data(), in.pan.data(), in.tilt.data(), in.count(), kImageWidth,
        kImageHeight, buffers,
        [pinv](const double *jacobian, double *out) {
            if (pinv != nullptr) pinv->run(jacobian, out);
        },
        &r.block, nullptr);
    return r;
}

}  // namespace bench
