// A target standing on the ground, from the box a detector draws around
// it, with metric geometry: a cuboid of a usual footprint (a car's, a
// person's), as tall as asked, placed, turned and lengthened a little on
// the ground until its picture through the block's own rays fills the box.
#ifndef QZFPTZ_EXT_CUBOID_H
#define QZFPTZ_EXT_CUBOID_H

#include "block/ext_block.h"
#include "geometry/ext_rays.h"
#include "locate/ext_locate.h"

namespace fptz_ext {

// A usual footprint, metres.
struct Footprint {
    double length, width;
};

struct Cuboid {
    double centre[3];  // the footprint's middle on the ground, master frame, metres
    double along[3];   // level, unit: the way its length runs
    double height, length, width;
    // The picture points of the footprint's middle and of the top's, pixels.
    double foot_x, foot_y, top_x, top_y;
    // Root mean square of the box's four sides against the cuboid's
    // picture (and of its length against the usual one), pixels: how well
    // such a target explains the box.
    double misfit_px;
};

// False when no placement could be judged (the box's middle never meets
// the ground, or the cuboid leaves what the lens sees).
bool cuboid_from_box(const Optics &o, const BlockContents &b, const Rect &r, const Footprint &usual,
                     double height, Cuboid *out);

}  // namespace fptz_ext

#endif
