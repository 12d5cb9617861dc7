// Locate from an extension block: the aim ray (rectangle centre, or the
// middle of a target standing on the ground), pan and tilt rounded to the
// nearest decidegree and the zoom that makes the rectangle fill the view.
#ifndef QZFPTZ_EXT_LOCATE_H
#define QZFPTZ_EXT_LOCATE_H

#include <cstdint>

#include "block/ext_block.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

struct Rect {
    double left, top, right, bottom;  // master pixels
};

// The dome's view at zoom value 10, degrees.
constexpr double kViewWidthDeg = 60.0;
constexpr double kViewHeightDeg = 33.7;

// The picture point a target standing on the ground touches it at.
void foot_point(const Optics &o, const Rect &r, double *x, double *y);

// The dome ray to aim along (any length).
void aim_ray(const Optics &o, const BlockContents &b, const Rect &r, double target_height,
             double *ray);

// Zoom value at which the corner rays just fill the view around aim, or a
// value above every table entry for a rectangle of no extent.
double wanted_zoom(const Optics &o, const BlockContents &b, const Rect &r, const double *aim);

// Decidegrees, pan in 0..3599.
void rounded_angles(const double *ray, int32_t *pan, int32_t *tilt);

void locate(const void *memory, const Optics &o, const BlockContents &b, const Rect &r,
            double target_height, int32_t *pan, int32_t *tilt, int32_t *zoom);

}  // namespace fptz_ext

#endif
