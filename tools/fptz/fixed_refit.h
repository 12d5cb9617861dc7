// The fixed-camera fit and its residual test, recomputed by the tool with
// the library's formulas and arithmetic so the residual of each pair can be
// shown. The tool's one copy of the fit, for diagnostics only: the block a
// host stores always comes from QZFPTZ_Cali. Checked against the library on
// the calibration fuzzer's inputs.
#ifndef FPTZ_TOOL_FIXED_REFIT_H
#define FPTZ_TOOL_FIXED_REFIT_H

#include <cstdint>
#include <vector>

#include "qzfptz.hpp"
#include "reference_frame.h"

namespace fptz_tool {

// The library rejects a fit whose residual sum exceeds this.
constexpr int64_t kResidualBound = 100;
constexpr int kRefitIterations = 1000;

struct Refit {
    // Parameters after the last update: focal lengths and centre in
    // reference pixels, pan and tilt offsets in degrees.
    double fx = 0, fy = 0, pan = 0, tilt = 0, cx = 0, cy = 0;
    // Cross-multiplied pixel residuals of the last linearisation, per pair.
    std::vector<double> ex, ey;
    // The block the library would write from these parameters.
    qzfptz::FixedModel model;
    // |trunc(ex)| + |trunc(ey)| per pair (truncated to int32 first, a NaN
    // counting past any bound), and their sum.
    std::vector<int64_t> shares;
    int64_t sum = 0;
    bool passes() const { return sum <= kResidualBound; }
};

// 1000 Gauss-Newton steps from the library's start values, each parameter
// moved at most 7 units a step, focal lengths kept at 200 or more.
Refit refit_fixed(const FixedModelInput &in);

}  // namespace fptz_tool

#endif
