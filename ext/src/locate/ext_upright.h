// An upright target measured from the box drawn around it, with metric
// geometry: the picture's vertical through the box, and the target taken
// as an upright cylinder standing on the ground whose picture's extent is
// the box (its foot, height and half-width in metres, in the master's
// frame).
#ifndef QZFPTZ_EXT_UPRIGHT_H
#define QZFPTZ_EXT_UPRIGHT_H

#include "block/ext_block.h"
#include "geometry/ext_rays.h"
#include "locate/ext_locate.h"

namespace fptz_ext {

// The picture direction (unit) in which the ray at (x, y) turns toward the
// ground's normal: the image of the vertical through that point, toward
// the ground. False when the ray runs along the normal (the point straight
// below or above the master).
bool vertical_at(const Optics &o, const BlockContents &b, double x, double y, double *dx,
                 double *dy);

struct Upright {
    double foot[3];  // the centre of its footprint on the ground
    double height;
    double radius;
    // The picture points of the foot and the top centre, pixels.
    double foot_x, foot_y, top_x, top_y;
};

// The cylinder whose picture fits the box, the box's vertical (dx, dy)
// pointing to the ground. False when the box gives none: a foot that
// never meets the ground, or the point below the master inside the box
// (the target seen from above, its height out of reach).
bool upright_from_box(const Optics &o, const BlockContents &b, const Rect &r, double dx, double dy,
                      Upright *out);

}  // namespace fptz_ext

#endif
