#include "fixed_fit_loop.h"

#include <cstring>

#include "engine/fptz_core.h"

namespace bench {

namespace {

// Unknowns of the fixed fit: two focal lengths, two angles, the centre.
constexpr size_t kFixedParams = 6;

}  // namespace

FitInput fit_input(const Pairs &pairs) {
    FitInput in;
    for (int32_t i = 0; i < pairs.count(); ++i) {
        in.x.push_back(static_cast<int32_t>(static_cast<int64_t>(pairs.x[i]) * kImageWidth / 8192));
        in.y.push_back(
            static_cast<int32_t>(static_cast<int64_t>(pairs.y[i]) * kImageHeight / 8192));
        in.tilt.push_back(pairs.tilt[i]);
    }
    in.pan.resize(in.x.size());
    fptz_core::fixed_fit_angles(pairs.pan.data(), in.count(), in.pan.data());
    return in;
}

FixedFitLoop::FixedFitLoop(int32_t count)
    : jac_(static_cast<size_t>(2 * count) * kFixedParams),
      pinv_(static_cast<size_t>(2 * count) * kFixedParams),
      residuals_(static_cast<size_t>(2 * count)),
      tilt_sin_(static_cast<size_t>(count)),
      tilt_cos_(static_cast<size_t>(count)) {}

FitResult FixedFitLoop::run(const FitInput &in, PinvRoutine *pinv) {
    // Without a routine the steps come from a zero pseudo-inverse.
    std::memset(pinv_.data(), 0, pinv_.size() * sizeof(double));
    const fptz_core::FixedFitBuffers buffers{jac_.data(), pinv_.data(), residuals_.data(),
                                             tilt_sin_.data(), tilt_cos_.data()};
    FitResult r{};
    const fptz_core::PseudoInverseStep step = [](void *routine, const double *jacobian,
                                                 double *out) {
        static_cast<PinvRoutine *>(routine)->run(jacobian, out);
    };
    int32_t block[6];
    r.status = fptz_core::fixed_fit_iterations(
        in.x.data(), in.y.data(), in.pan.data(), in.tilt.data(), in.count(), kImageWidth,
        kImageHeight, buffers, pinv != nullptr ? step : nullptr, pinv, block);
    std::memcpy(&r.block, block, sizeof block);
    return r;
}

}  // namespace bench
