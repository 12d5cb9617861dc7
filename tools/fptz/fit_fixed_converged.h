// A converged fit of the fixed master's six parameters: the same pinhole
// model the library's block holds, fitted by damped Gauss-Newton on the
// pixel errors until it stops improving, then rounded (not truncated) to
// the block's integers.
#ifndef FPTZ_TOOL_FIT_FIXED_CONVERGED_H
#define FPTZ_TOOL_FIT_FIXED_CONVERGED_H

#include "installation.h"
#include "reference_frame.h"

namespace fptz_tool {

struct ConvergedFixed {
    // Focal lengths and centre in reference pixels, pan and tilt offsets in
    // degrees (the model's pan sense).
    double fx = 0, fy = 0, pan = 0, tilt = 0, cx = 0, cy = 0;
    double rms_px = 0;  // root mean square pixel error at the end
    int iterations = 0;
};

// Starts where the library's fit starts. False when some pair's ray stays
// behind the camera (no pinhole sees all pairs).
bool fit_fixed_converged(const FixedModelInput &in, ConvergedFixed *out);

// The 24-byte block of the fit, each value rounded to its field's unit.
Block converged_block(const ConvergedFixed &fit);

// Where the model puts pair (pan, tilt) in the reference frame; false
// when the ray lies behind the camera.
bool fixed_model_pixel(const ConvergedFixed &m, int32_t pan, int32_t tilt, double *x, double *y);

}  // namespace fptz_tool

#endif
