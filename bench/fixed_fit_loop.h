// The fixed-camera fit's 1000 iterations as a benchmark peer: the library's
// own iterations, with the pseudo-inverse of each step taken from any
// routine (or skipped, to see what the rest costs).
#ifndef QZFPTZ_BENCH_FIXED_FIT_LOOP_H
#define QZFPTZ_BENCH_FIXED_FIT_LOOP_H

#include <cstdint>
#include <vector>

#include "peers.h"
#include "qzfptz.hpp"
#include "scenes.h"

namespace bench {

// The fit's input as the library prepares it from a host's pairs on the
// benchmark's fixed setup (no lens correction, video as large as the
// picture): reference pixels and pans in the model's sense.
struct FitInput {
    std::vector<int32_t> x, y, pan, tilt;
    int32_t count() const { return static_cast<int32_t>(x.size()); }
};

FitInput fit_input(const Pairs &pairs);

// The fitted block, as QZFPTZ_Cali would store it, and whether the fit
// passes its residual test (1) or not (-1). pinv may be null: the steps are
// then taken from a zero pseudo-inverse.
struct FitResult {
    qzfptz::FixedModel block;
    int32_t status;
};

class FixedFitLoop {
public:
    explicit FixedFitLoop(int32_t count);
    FitResult run(const FitInput &in, PinvRoutine *pinv);

private:
    std::vector<double> jac_, pinv_, residuals_, tilt_sin_, tilt_cos_;
};

}  // namespace bench

#endif
