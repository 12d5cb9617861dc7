// Zoom selection: from the target's angular extent or from the tilt, snapped
// to the dome's zoom table.
#ifndef FPTZ_ZOOM_H
#define FPTZ_ZOOM_H

#include <cstdint>

#include "geometry/fptz_fisheye.h"
#include "geometry/fptz_fixed.h"

// What the extent functions return when neither span can be measured; the
// caller then takes the zoom from the tilt.
constexpr int32_t FPTZ_ZOOM_UNMEASURED = -1;

int32_t fptz_nearest_zoom(const int32_t *table, int32_t wanted, int32_t count);

int32_t fptz_zoom_from_tilt(int32_t reference_zoom, int32_t reference_tilt, int32_t tilt,
                            const int32_t *table, int32_t count);

// The corners of a rectangle as four (x, y) pairs: top left, top right,
// bottom left, bottom right.
void fptz_rect_corners(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t *xy);

// The zoom from the dome angles of a rectangle's corners, in the order of
// fptz_rect_corners: fisheye pans and tilts as doubles, fixed (pan, tilt)
// pairs as integers. The extent functions below are these after the
// corners' conversion.
int32_t fptz_zoom_from_fisheye_corners(const double *pan, const double *tilt, int32_t fov_h,
                                       int32_t fov_v);
int32_t fptz_zoom_from_fixed_corners(const int32_t *angles, int32_t fov_h, int32_t fov_v);

int32_t fptz_zoom_from_extent_fisheye(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      int32_t cx, int32_t cy, int32_t radius, int32_t c2,
                                      int32_t c1, int32_t c0, const FPTZ_FISHEYE_CALIB *block,
                                      int32_t fov_h, int32_t fov_v);

int32_t fptz_zoom_from_extent_fixed(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const FPTZ_FIXED_CALIB *block, int32_t fov_h, int32_t fov_v);

#endif
