// Oracle calibrations for the accuracy study: fits that are handed what
// the simulator knows of the master's lens (focal length, principal
// point, lens circle and polynomial) and of the mount height, and fit
// only the few values the chosen model leaves open, by minimising the
// angles between predicted and read dome rays. They bound what any
// estimator working from the same pairs could reach.
#ifndef EXT_STUDY_ORACLE_FIT_H
#define EXT_STUDY_ORACLE_FIT_H

#include <vector>

#include "qzfptz.hpp"
#include "sim_installation.h"
#include "sim_method.h"

namespace study {

enum class Oracle {
    rotation,      // 3 values: the master's rotation into the dome; no offset
    metric,        // 6 values: the rotation and the dome's offset (metres)
    metric_level,  // 5 values: as metric, the dome's height known (as drawn)
    heading_only,  // 1 value: only the dome's pan zero; everything else true
    // As rotation and metric, but minimising the clicks' distances in the
    // master picture (the readings taken as exact): the larger of the two
    // noises is the click, so this is nearer the most likely fit.
    rotation_pixels,
    metric_pixels,
    // As rotation and metric, a plain pinhole's focal length (and principal
    // point) fitted too, from the true values: what the pairs allow an
    // estimator that is not told the lens. Other lenses stay known.
    rotation_focal,
    rotation_lens,
    metric_lens,
    // The focal length fitted with the principal point taken at the
    // picture's middle: estimators that need nothing the host does not give.
    rotation_focal_middle,
    metric_focal_middle,
};

const char *oracle_name(Oracle o);

// The oracle's fit from the pairs, locating rectangles with the same
// lens and rounding pan and tilt to the nearest decidegree.
fptz_sim::Fit oracle_fit(const fptz_sim::Installation &in,
                         const std::vector<qzfptz::PointPair> &pairs, Oracle o);

// The true geometry, reading the rectangle's centre in whole pixels as the
// library converts norm units (truncated), output rounded to the nearest.
fptz_sim::Fit perfect_whole_pixel_fit(const fptz_sim::Installation &in);

}  // namespace study

#endif
