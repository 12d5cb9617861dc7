/*
 * Converts reference-frame points to model pan and tilt by copying the calibration block to a
 * local and running the points_to_dome template, whose argument sets how many points go through
 * each stage together.
 */
#include <cmath>
#include <cstring>

#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"
#include "geometry/fptz_fixed.h"
#include "geometry/fptz_pinhole_points.h"

int32_t fptz_fixed_point_to_dome(const FPTZ_FIXED_CALIB *block, const int32_t *point,
                                 int32_t *result) {
    FPTZ_FIXED_CALIB b;
    // The block may sit at any alignment, so its bytes are copied rather than read through the
    // pointer.
    std::memcpy(&b, static_cast<const void *>(block), sizeof b);
    fptz::pinhole::points_to_dome<1>(b, point, result);
    return 1;
}

void fptz_fixed_points_to_dome(const FPTZ_FIXED_CALIB *block, int32_t count, const int32_t *points,
                               int32_t *results) {
    // The counts locate and the extent use, each with its loops unrolled;
    // a single point goes the shortest way.
    if (count == 1) {
        fptz_fixed_point_to_dome(block, points, results);
        return;
    }
    FPTZ_FIXED_CALIB b;
    std::memcpy(&b, static_cast<const void *>(block), sizeof b);
    if (count == 5) return fptz::pinhole::points_to_dome<5>(b, points, results);
    if (count == 4) return fptz::pinhole::points_to_dome<4>(b, points, results);
    // Other counts go one point at a time, two ints per step: i = 2 reads points[4] and points[5]
    // and writes the same indices of results. A count of zero or less writes nothing.
    for (int32_t i = 0; i < count; ++i)
        fptz::pinhole::points_to_dome<1>(b, points + 2 * i, results + 2 * i);
}
