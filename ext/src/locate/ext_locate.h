// Locate from an extension block: the aim ray (rectangle centre, the middle
// of a target of a given height standing on the ground, or a standing
// target measured from its box), pan and tilt rounded to the nearest
// decidegree and the zoom that makes the rectangle, or the target, fill
// the view.
#ifndef QZFPTZ_EXT_LOCATE_H
#define QZFPTZ_EXT_LOCATE_H

#include <cstdint>

#include "block/ext_block.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

struct Rect {
    double left, top, right, bottom;  // master pixels
};

// What the host asks of a locate (QZFPTZ_EXT_LOCATE_PARAM).
struct LocateAsk {
    double target_height;  // metres, 0 when not given
    bool standing;         // the rectangle is a detector's box around a standing target
    double fraction;       // standing: of the height from the foot
};

// What a locate found of its target (QZFPTZ_EXT_LOCATE_INFO), pixels and
// metres.
struct LocateFindings {
    int32_t aim;            // QZFPTZ_EXT_AIMED_*
    int32_t height_source;  // QZFPTZ_EXT_HEIGHT_*
    bool foot_on_ground;
    double height;    // the target's height used
    double width;     // its width, measured
    double distance;  // from the dome to the point aimed at, with foot_on_ground
    double foot_x, foot_y, top_x, top_y;
};

// The dome's view at zoom value 10, degrees.
constexpr double kViewWidthDeg = 60.0;
constexpr double kViewHeightDeg = 33.7;

// The picture point a target standing on the ground touches it at (a
// fisheye's toward the axis of the lens the block holds).
void foot_point(const Optics &o, const LensTerms &lens, const Rect &r, double *x, double *y);

// The dome ray to aim along (any length).
void aim_ray(const Optics &o, const BlockContents &b, const Rect &r, double target_height,
             double *ray);

// Zoom value at which the corner rays just fill the view around aim, or a
// value above every table entry for a rectangle of no extent.
double wanted_zoom(const Optics &o, const BlockContents &b, const Rect &r, const double *aim);

// Zoom value at which dome rays of points (any length) just fill the view
// around aim; 0 when one is behind the dome, a value above every table
// entry when they all lie along aim.
double zoom_to_fill(const double (*points)[3], int count, const double *aim);

// Decidegrees, pan in 0..3599.
void rounded_angles(const double *ray, int32_t *pan, int32_t *tilt);

void locate(const void *memory, const Optics &o, const BlockContents &b, const Rect &r,
            const LocateAsk &ask, int32_t *pan, int32_t *tilt, int32_t *zoom,
            LocateFindings *found);

}  // namespace fptz_ext

#endif
