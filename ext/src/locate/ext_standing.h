// A target standing on the ground, from the box a detector draws around it:
// the box's vertical in the picture, the target's foot and top on it, its
// height measured against the vertical through the foot, the point at a
// chosen fraction of that height, and the zoom that frames the target.
#ifndef QZFPTZ_EXT_STANDING_H
#define QZFPTZ_EXT_STANDING_H

#include <cstdint>

#include "block/ext_block.h"
#include "geometry/ext_rays.h"
#include "locate/ext_locate.h"

namespace fptz_ext {

struct StandingAsk {
    double fraction;      // of the height from the foot: 0 foot, 1 top
    double given_height;  // metres; 0: measured from the box
};

// The dome ray to aim along (any length), the zoom value wanted (before the
// zoom table) and what was found, for a box around a standing target.
void aim_at_standing(const Optics &o, const BlockContents &b, const Rect &r, const StandingAsk &ask,
                     double *ray, double *zoom, LocateFindings *found);

}  // namespace fptz_ext

#endif
