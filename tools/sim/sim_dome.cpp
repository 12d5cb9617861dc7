/*
 * Converts world points into pan and tilt and back into world directions, allowing for a leaning
 * base. Angles are worked out in the base's frame, so aim_at sends its world offset through
 * to_base, and direction returns its result through from_base. The two are inverses; reading
 * rounds the first, and sees frames its picture around the second.
 */
#include "sim_dome.h"

#include <cmath>

namespace fptz_sim {

namespace {

// The level axis the base turns about to lean toward its heading.
Vec3 lean_axis(double heading_deg) {
    const double h = heading_deg * kDegree;
    return {-std::sin(h), std::cos(h), 0};
}

}  // namespace

Vec3 Dome::to_base(Vec3 w) const {
    if (base_tilt_deg == 0) return w;
    return rotate(w, lean_axis(base_tilt_heading_deg), -base_tilt_deg * kDegree);
}

Vec3 Dome::from_base(Vec3 b) const {
    if (base_tilt_deg == 0) return b;
    return rotate(b, lean_axis(base_tilt_heading_deg), base_tilt_deg * kDegree);
}

void Dome::aim_at(Vec3 world, double *pan_deg, double *tilt_deg) const {
    const Vec3 d = to_base(world - position);
    const double heading = std::atan2(d.y, d.x) / kDegree;
    double pan = pan_sense * (heading - pan_zero_deg);
    pan = std::fmod(pan, 360.0);
    if (pan < 0) pan += 360.0;
    // Adding 360 to a tiny negative pan can round to exactly 360.0, which must wrap to 0.
    if (pan >= 360.0) pan -= 360.0;
    *pan_deg = pan;
    *tilt_deg = std::atan2(-d.z, std::hypot(d.x, d.y)) / kDegree;
}

Vec3 Dome::direction(double pan_deg, double tilt_deg) const {
    // Undoes aim_at: with pan zero 30 and sense -1, heading -10 gives pan 40, and 30 - 40 is -10
    // again.
    const double heading = (pan_zero_deg + pan_sense * pan_deg) * kDegree;
    const double tilt = tilt_deg * kDegree;
    return from_base(
        {std::cos(tilt) * std::cos(heading), std::cos(tilt) * std::sin(heading), -std::sin(tilt)});
}

void Dome::reading(Vec3 world, int32_t *pan, int32_t *tilt) const {
    double p = 0, t = 0;
    aim_at(world, &p, &t);
    int32_t rp = static_cast<int32_t>(std::lround(p * 10));
    // A pan of 359.96 rounds to 3600, which is the same heading as 0.
    if (rp >= 3600) rp -= 3600;
    *pan = rp;
    *tilt = static_cast<int32_t>(std::lround(t * 10));
}

bool Dome::sees(Vec3 world, double pan_deg, double tilt_deg, int32_t zoom) const {
    const double z = zoom < 10 ? 10.0 : static_cast<double>(zoom);
    // In the base's frame, where the picture's horizontal axis lies in the
    // base's plane: at right angles to the pan.
    const Vec3 forward = to_base(direction(pan_deg, tilt_deg));
    const double heading = (pan_zero_deg + pan_sense * pan_deg) * kDegree;
    // Taken from the pan, not from forward, so it still exists when the dome looks straight down.
    const Vec3 side{-std::sin(heading), std::cos(heading), 0};
    const Vec3 up = cross(side, forward);
    const Vec3 t = to_base(world - position);
    const double f = dot(t, forward);
    // Without this, a point at the dome's own position would pass as 0 <= 0.
    if (f <= 0) return false;
    // At zoom 20 this is tan(30) * 10 / 20, about 0.289: 2.89 m to each side at 10 m ahead.
    const double half_h = std::tan(0.5 * kDomeWideHorizontalDeg * kDegree) * 10 / z;
    const double half_v = std::tan(0.5 * kDomeWideVerticalDeg * kDegree) * 10 / z;
    return std::fabs(dot(t, side)) <= half_h * f && std::fabs(dot(t, up)) <= half_v * f;
}

}  // namespace fptz_sim
