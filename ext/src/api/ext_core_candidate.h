// The core's own fit of a fixed master's few pairs as one more candidate of
// AUTO: its six values turned into the extension's rotation map, judged by
// its residuals on the pairs as the extension's models are.
#ifndef QZFPTZ_EXT_CORE_CANDIDATE_H
#define QZFPTZ_EXT_CORE_CANDIDATE_H

#include <cstdint>

#include "fit/ext_calibrate.h"
#include "geometry/ext_rays.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

// The map (dome ray ~ map * master ray) of the core's fixed block (focal
// lengths in 0.1 reference pixel, centre, pan and tilt offsets in
// decidegrees, the pan running against the dome's).
void core_fixed_map(const int32_t *fixed, const Optics &o, double *map);

// With 4 or 5 pairs of a fixed master and AUTO's own choice (no lens, no
// pair left out): fits the core's model to the pairs, reports it as the
// core candidate, and takes it where its residuals imply a scatter below
// 0.7 of the chosen model's (or the chosen one cannot be checked).
void consider_core_fit(void *memory, const QZFPTZ_EXT_CALI_PARAM *param, const PairSet &pairs,
                       Calibration *c);

}  // namespace fptz_ext

#endif
