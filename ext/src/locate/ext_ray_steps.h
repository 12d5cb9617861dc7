// How a block's master ray moves across the picture: its derivatives per
// pixel, and the pixel step that turns it by a given small amount.
#ifndef QZFPTZ_EXT_RAY_STEPS_H
#define QZFPTZ_EXT_RAY_STEPS_H

#include "block/ext_block.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

// The ray at (x, y) and how it moves per pixel in x and in y.
struct RayAt {
    double u[3], jx[3], jy[3];
};

RayAt ray_at(const Optics &o, const BlockContents &block, double x, double y);

// The pixel step (least squares through the ray's 3x2 derivative) that
// moves the ray by v; false where the derivative is degenerate.
bool pixel_step(const RayAt &r, const double *v, double *sx, double *sy);

}  // namespace fptz_ext

#endif
