// The fixed-camera model's inputs, recomputed by the tool for diagnostics:
// master points in the 1280-wide reference frame and mirrored dome pans,
// by the same rules and the same integer arithmetic as QZFPTZ_Cali.
#ifndef FPTZ_TOOL_REFERENCE_FRAME_H
#define FPTZ_TOOL_REFERENCE_FRAME_H

#include <cstdint>
#include <vector>

#include "common/fptz_numeric.h"
#include "qzfptz.h"

namespace fptz_tool {

// The library's own integer helpers, so that the copy cannot drift from them.
using fptz::mul_div_wide;
using fptz::norm_to_pixels;
using fptz::saturate_int32;
using fptz::saturating_mul;
using fptz::trunc_to_int32;

struct FixedFrame {
    int32_t call_width = 0;  // the request's image size: norm units to pixels
    int32_t call_height = 0;
    int32_t image_width = 0;  // the configuration's: pixels to the reference frame
    int32_t image_height = 0;
    int32_t ref_width = 1280;
    int32_t ref_height = 0;  // video_height * 1280 / video_width, saturated
    bool corrected = false;  // lens correction on
    int32_t lens_scale = 0;
    int32_t lens_radius = 0;
};

// From the configuration as the library holds it (presets applied) and
// the image size of the request.
FixedFrame fixed_frame(const QZFPTZ_CONFIG &effective, int32_t call_width, int32_t call_height);

// A master pixel in the reference frame.
void to_reference(const FixedFrame &frame, int32_t px, int32_t py, int32_t *rx, int32_t *ry);

// Pans straddling the 0/3600 seam made contiguous, as before estimation.
void unwrap_pans(std::vector<int32_t> *pans);

// One pair as the host hands it over: norm units and decidegrees.
struct RawPair {
    int32_t x = 0, y = 0, pan = 0, tilt = 0;
};

struct FixedModelInput {
    std::vector<int32_t> x, y;       // reference pixels
    std::vector<int32_t> pan, tilt;  // model pan sense (mirrored, unwrapped), tilt
    int32_t ref_width = 1280;
    int32_t ref_height = 0;
};

FixedModelInput fixed_model_input(const FixedFrame &frame, const std::vector<RawPair> &pairs);

}  // namespace fptz_tool

#endif
