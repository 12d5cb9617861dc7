// Standing targets for the extension's tests and study, and the boxes a
// detector draws around them: people as upright cylinders and ellipsoids,
// vehicles as boxes turned any way, low objects as short cylinders, each
// on the ground of a synthetic installation. A box is the picture extent
// of the whole solid (its surface sampled densely and projected, so a
// fisheye's curved outlines count), grown by a margin on every side and
// each edge moved by jitter. Nothing here shares code with the library.
#ifndef QZFPTZ_EXT_TEST_STANDING_H
#define QZFPTZ_EXT_TEST_STANDING_H

#include <cstdint>
#include <vector>

#include "qzfptz_ext.h"
#include "support/host.h"
#include "support/synthetic.h"

namespace ext_test {

enum class Solid { cylinder, ellipsoid, vehicle };

struct StandingTarget {
    Solid solid = Solid::cylinder;
    Vec3 foot{};             // ground point under the solid's vertical axis
    double height = 1.7;     // metres
    double radius = 0.25;    // cylinder, ellipsoid; vehicle: half its width
    double half_length = 0;  // vehicle
    double yaw = 0;          // vehicle: heading of its length, radians
    // The point on the axis at this fraction of the height (0 foot, 1 top).
    Vec3 at(double fraction) const;
};

// The mix of a scene: people 1.5-1.9 m (radius 0.18-0.3 m, cylinders and
// ellipsoids alike), vehicles 1.4-1.8 m (3.6-5 m long, 1.6-1.9 m wide) and
// low objects 0.1-1.2 m (radius 0.1-0.35 m), in these shares.
struct SceneMix {
    double people = 0.6, vehicles = 0.25;  // the rest low objects
};

// A target on the ground at a random place of the usable picture; it may
// not be wholly in view (detector_box says).
StandingTarget random_standing_target(const Installation &inst, const SceneMix &mix, Rng &rng);

// How a detector draws: a margin in pixels drawn from [margin_min,
// margin_max] for the box, then each edge moved by Gaussian jitter of
// jitter_px (standard deviation), rounded to whole pixels.
struct BoxStyle {
    double margin_min = 4, margin_max = 4;
    double jitter_px = 1.5;
};

struct PixelBox {
    double left, top, right, bottom;
};

// The tight picture extent of the whole solid; false when part of it is
// out of view (behind the camera, past the lens circle or the picture).
bool tight_box(const Installation &inst, const StandingTarget &t, PixelBox *box);

// The box a detector reports: the tight box with a margin and jitter,
// kept inside the picture.
bool detector_box(const Installation &inst, const StandingTarget &t, const BoxStyle &style,
                  Rng &rng, PixelBox *box);

// How a host asks for a box: aim flags, the fraction (with
// QZFPTZ_EXT_AIM_FRACTION) and a target height (0: none).
struct BoxAsk {
    int32_t flags = QZFPTZ_EXT_AIM_STANDING;
    double fraction = 0;
    double height = 0;
};

// QZFPTZ_EXT_Locate of a box in pixels (rounded to norm units), its
// findings in *info when not null.
int32_t locate_box(Host &host, const QZFPTZ_EXT_BLOCK &block, const PixelBox &box,
                   const BoxAsk &ask, QZFPTZ_LOCATE_RESULT *result,
                   QZFPTZ_EXT_LOCATE_INFO *info = nullptr);

// The angle between a dome reading and the true direction to a point.
double reading_error_deg(const Installation &inst, const QZFPTZ_LOCATE_RESULT &r, Vec3 truth);

}  // namespace ext_test

#endif
