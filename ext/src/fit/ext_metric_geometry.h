// The metric geometry of a fitted level or metric plane model given the
// master's height (the dome's offset, its height, the ground's normal),
// with standard errors from the fit's normal matrix; and a fixed master's
// focal length, recovered from the pairs where they pin it down, or the
// host's field of view.
#ifndef QZFPTZ_EXT_METRIC_GEOMETRY_H
#define QZFPTZ_EXT_METRIC_GEOMETRY_H

#include <cstdint>

#include "fit/ext_model.h"
#include "fit/ext_pairs.h"

namespace fptz_ext {

// A fixed master's focal length is taken from the pairs when its standard
// error is below this part of it.
constexpr double kFocalDeterminedRelSd = 0.05;

enum FocalSource : int32_t {
    kFocalNone = 0,    // no focal length in the geometry
    kFocalFitted = 1,  // recovered from the pairs
    kFocalGiven = 2,   // from the host's field of view
};

struct MetricGeometry {
    double rotation[9];
    double offset[3];  // metres, master frame
    double normal[3];
    double dome_height;
    // Standard errors, metres (0 where the normal matrix gave none).
    bool has_spread;
    double offset_sd[3];
    double dome_height_sd;
    // Fixed master: f and the principal point (c_x, c_y) in the configured
    // ray's units (half the reference frame's width), the master ray's
    // metric direction being ((u - c_x) / f, (v - c_y) / f, 1).
    int32_t focal_source;
    double focal[3];
    double focal_sd;  // of f, same units; 0 for a given one
};

// The geometry of a fitted plane model (kLevelPlane, kMetricPlane,
// kLevelPlaneFixed, kLevelPlaneFocal) over height metres, with the spread
// its normal matrix gives; false when a value is not finite.
bool geometry_of(const PairSet &pairs, const Selection &sel, const Model &m, double height,
                 MetricGeometry *out);

// The standard errors alone (offset, the dome's height, f: 0 for a
// fisheye or a given focal length); false where the normal matrix gives none.
bool geometry_spread(const PairSet &pairs, const Selection &sel, const Model &m, double height,
                     double *offset_sd, double *dome_height_sd, double *focal_sd);

// What the pairs say of a fixed master's focal length, from its level
// plane model (kLevelPlaneFixed, fitted): f in ray units and its standard
// error; false where the normal matrix gives none.
bool focal_estimate(const PairSet &pairs, const Selection &sel, const Model &level, double *focal,
                    double *focal_sd);

// A fixed master's geometry from its fitted level plane model: with the
// focal length the model recovered where its relative standard error is
// below kFocalDeterminedRelSd, else, with hfov_deg above 0, the level plane
// refitted with the focal length of that horizontal field of view across
// the reference frame. False (out->focal_source kFocalNone) otherwise.
bool fixed_geometry(const PairSet &pairs, const Selection &sel, const Model &level, double height,
                    double hfov_deg, MetricGeometry *out);

}  // namespace fptz_ext

#endif
