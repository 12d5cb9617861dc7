// The PTZ dome in the simulated world: at its own place, with its own pan
// zero and sense; tilt counts down from the plane of its base, which is
// level unless the base is tilted.
#ifndef FPTZ_SIM_DOME_H
#define FPTZ_SIM_DOME_H

#include <cstdint>

#include "sim_vector.h"

namespace fptz_sim {

// The dome's view at zoom value 10, degrees; a zoom value z narrows both
// as tan(half angle) * 10 / z.
constexpr double kDomeWideHorizontalDeg = 60.0;
constexpr double kDomeWideVerticalDeg = 33.7;

struct Dome {
    Vec3 position;
    // World heading (counter-clockwise from +x seen from above, degrees)
    // of pan 0.
    double pan_zero_deg = 0;
    // +1: pan grows counter-clockwise seen from above, the sense both of
    // the library's models assume for a master picture that is not
    // mirrored; -1: clockwise.
    int pan_sense = 1;
    // The base's tilt: the pan axis leans this far from the vertical
    // toward the world heading base_tilt_heading_deg (degrees).
    double base_tilt_deg = 0, base_tilt_heading_deg = 0;

    // Exact pan in [0, 360) and tilt (degrees, positive below the horizon)
    // toward a world point.
    void aim_at(Vec3 world, double *pan_deg, double *tilt_deg) const;
    // The unit world direction of a pan and tilt.
    Vec3 direction(double pan_deg, double tilt_deg) const;
    // The dome's reading on a world point: pan and tilt rounded to whole
    // decidegrees, pan in 0..3599.
    void reading(Vec3 world, int32_t *pan, int32_t *tilt) const;
    // Whether a world point lies inside the picture of the dome turned to
    // pan_deg/tilt_deg at zoom value zoom (below 10 counts as 10).
    bool sees(Vec3 world, double pan_deg, double tilt_deg, int32_t zoom) const;

    // A world direction in the base's frame (z along the pan axis), and
    // back.
    Vec3 to_base(Vec3 world_direction) const;
    Vec3 from_base(Vec3 base_direction) const;
};

}  // namespace fptz_sim

#endif
