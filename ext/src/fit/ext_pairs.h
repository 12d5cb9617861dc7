// The pairs of one calibration as rays: the master's ray and the dome's
// read ray of every pair, with the read ray's pan and tilt tangents that
// the angular residuals are measured along, and how the master's ray moves
// with the click (which says how much a click's error weighs at the dome).
#ifndef QZFPTZ_EXT_PAIRS_H
#define QZFPTZ_EXT_PAIRS_H

#include <cstdint>

#include "geometry/ext_rays.h"

namespace fptz_ext {

constexpr int32_t kMaxPairs = 100;

struct PairSet {
    int32_t count;
    int32_t master_kind;
    double master[kMaxPairs][3];  // unit master rays
    double dome[kMaxPairs][3];    // unit dome rays
    double e_pan[kMaxPairs][3];
    double e_tilt[kMaxPairs][3];
    double d_master_x[kMaxPairs][3];  // change of the master ray per picture pixel in x
    double d_master_y[kMaxPairs][3];  // ... and in y
    // What a learnt lens bends of each click (lens_input), and the same half
    // a pixel to the right, left, down and up (lens_inputs_moved).
    double lens_in[kMaxPairs][2];
    double lens_moved[kMaxPairs][4][2];
    Optics optics;  // that the rays were made under
};

// Which pairs a fit uses. Pairs off the ground may stay in a fit with
// their depth free (free_depth, not in use): models with an epipole then
// take them along their epipolar lines; every other use of the
// selection counts the pairs in use alone.
struct Selection {
    bool use[kMaxPairs];
    int32_t count;
    bool free_depth[kMaxPairs];
    int32_t free_count;
};

inline Selection select_all(int32_t n) {
    Selection s{};
    for (int32_t i = 0; i < n; ++i) s.use[i] = true;
    s.count = n;
    return s;
}

inline Selection select_without(const Selection &from, int32_t skip) {
    Selection s = from;
    if (s.use[skip]) {
        s.use[skip] = false;
        --s.count;
    }
    return s;
}

}  // namespace fptz_ext

#endif
