// Targets that stand on the ground as a detector sees them: people,
// vehicles and objects with a real 3-D shape, the tight picture box of
// that shape, and the box a detector draws (a margin and a few pixels of
// jitter on every edge).
#ifndef FPTZ_SIM_TARGET_SHAPE_H
#define FPTZ_SIM_TARGET_SHAPE_H

#include <vector>

#include "qzfptz.hpp"
#include "sim_master.h"
#include "sim_random.h"

namespace fptz_sim {

enum class StandingKind { person, vehicle, object };

// An upright shape on the ground: a box (vehicles, objects) or an
// elliptic cylinder (people), `length` along `heading_rad` and `width`
// across it, `height` up from the foot.
struct StandingShape {
    StandingKind kind = StandingKind::person;
    Vec3 foot;  // the footprint's centre, on the ground
    double heading_rad = 0;
    double length = 0.5, width = 0.3, height = 1.7;
    bool round = true;

    // The point above the foot at `fraction` of the height (0 the foot,
    // 1 the top).
    Vec3 point_at(double fraction) const { return {foot.x, foot.y, foot.z + fraction * height}; }
    // Points of the surface that the picture's outline is made of (a box's
    // edges; a cylinder's rims and side), dense enough that their picture
    // extent is the shape's to a tenth of a pixel.
    std::vector<Vec3> surface() const;
};

// People 1.5-1.9 m tall and 0.40-0.55 m across the shoulders (half of
// the targets), cars about 4.5 x 1.8 x 1.5 m (a quarter), objects of any
// height 0-1.8 m with a footprint 0.3-1.2 m a side (a quarter); a heading
// drawn from the full turn. Always the same number of draws.
StandingShape draw_standing_shape(Vec3 foot, Rng &rng);

// A box in master pixels.
struct PixelBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The tight box around the picture of the whole shape; false when any of
// it is out of the master's sight (behind it, past the lens circle or the
// picture's edge).
bool tight_box(const MasterCamera &m, const StandingShape &shape, PixelBox *box);

// The box a detector reports: the tight box grown by margin_px on every
// side, each edge moved by a Gaussian of jitter_px, rounded to whole
// pixels and kept inside the picture, in norm units. Always four draws.
qzfptz::Rect detector_rect(const MasterCamera &m, const PixelBox &tight, double margin_px,
                           double jitter_px, Rng &rng);

}  // namespace fptz_sim

#endif
