/*
 * Turns world points into master pixels and pixels back into world rays. project moves the point
 * into camera axes, finds its angle off the optical axis, converts that to a picture radius and
 * lays it out along the point's direction around the lens centre; ray runs the same steps
 * backwards. A fixed master with a distortion model leaves this route early for its own pair of
 * functions. back_project extends a ray to a plane of given height.
 */
#include "sim_master.h"

#include <cmath>

namespace fptz_sim {

namespace {

// rho at which the polynomial reaches elevation_deg, by bisection: the
// elevation falls from the centre outward for every usable lens.
bool fisheye_rho(const FisheyeLens &lens, double elevation_deg, double *rho) {
    double lo = 0, hi = lens.rho_max;
    // Bisection would settle on an end of the range for an elevation outside it, so those are
    // refused first.
    if (elevation_deg > fisheye_elevation_deg(lens, lo) ||
        elevation_deg < fisheye_elevation_deg(lens, hi)) {
        return false;
    }
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (fisheye_elevation_deg(lens, mid) > elevation_deg) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    *rho = 0.5 * (lo + hi);
    return true;
}

bool inside_picture(const MasterCamera &m, double u, double v) {
    // Coordinates run to the last pixel inclusive: a width of 1920 accepts u from 0 to 1919.
    return u >= 0 && v >= 0 && u <= m.width - 1 && v <= m.height - 1;
}

bool distorted(const MasterCamera &m) {
    return m.kind == MasterKind::fixed &&
           m.pinhole.distortion.model != FixedDistortion::Model::none;
}

// The principal point seen from the distortion centre, normalised.
void principal_shift(const PinholeLens &p, double *sx, double *sy) {
    *sx = (p.cx - p.distortion.centre_u) / p.focal;
    *sy = (p.cy - p.distortion.centre_v) / p.focal;
}

bool project_distorted(const MasterCamera &m, Vec3 c, double *u, double *v) {
    if (c.z <= 0) return false;
    const PinholeLens &p = m.pinhole;
    double sx = 0, sy = 0, xd = 0, yd = 0;
    principal_shift(p, &sx, &sy);
    // Distortion acts about its own centre, so the point is shifted there first. With cx = 964,
    // centre_u = 960 and focal = 1000 the shift is 0.004, and a point on the axis with negligible
    // distortion lands at 960 + 4 = 964 again.
    if (!p.distortion.distort(c.x / c.z + sx, c.y / c.z + sy, &xd, &yd)) return false;
    *u = p.distortion.centre_u + p.focal * xd;
    *v = p.distortion.centre_v + p.focal * yd;
    return inside_picture(m, *u, *v);
}

bool ray_distorted(const MasterCamera &m, double u, double v, Vec3 *direction) {
    const PinholeLens &p = m.pinhole;
    double sx = 0, sy = 0, x = 0, y = 0;
    principal_shift(p, &sx, &sy);
    if (!p.distortion.undistort((u - p.distortion.centre_u) / p.focal,
                                (v - p.distortion.centre_v) / p.focal, &x, &y)) {
        return false;
    }
    *direction = m.axes.to_world(normalized(Vec3{x - sx, y - sy, 1}));
    return true;
}

}  // namespace

// The coefficients are in thousandths of a degree and rho is a fraction of the circle's radius: c0
// = 90000 means 90 degrees at the centre.
double fisheye_elevation_deg(const FisheyeLens &lens, double rho) {
    return (lens.c2 * rho * rho + lens.c1 * rho + lens.c0) / 1000.0;
}

bool MasterCamera::project(Vec3 world, double *u, double *v) const {
    const Vec3 c = axes.to_camera(world - position);
    if (distorted(*this)) return project_distorted(*this, c, u, v);
    const double side = std::hypot(c.x, c.y);
    // Angle from the optical axis.
    const double theta = std::atan2(side, c.z);
    double r = 0;
    if (kind == MasterKind::fisheye && fisheye.curve.projection != FisheyeProjection::polynomial) {
        if (theta > fisheye.curve.max_theta) return false;
        r = fisheye.curve.radius_at(theta);
        *u = fisheye.cx;
        *v = fisheye.cy;
    } else if (kind == MasterKind::fisheye) {
        double rho = 0;
        // The polynomial gives elevation, not angle off the axis: theta = 30 degrees is looked up
        // as 60.
        if (!fisheye_rho(fisheye, 90.0 - theta / kDegree, &rho)) return false;
        r = rho * fisheye.radius;
        *u = fisheye.cx;
        *v = fisheye.cy;
    } else {
        if (c.z <= 0) return false;
        // With sphere = 1000 a point 30 degrees off the axis lies 500 pixels out, and ray recovers
        // asin(0.5) = 30 degrees.
        r = pinhole.sphere > 0 ? pinhole.sphere * std::sin(theta) : pinhole.focal * side / c.z;
        *u = pinhole.cx;
        *v = pinhole.cy;
    }
    // A point on the axis has no direction to move in and stays at the lens centre; the test
    // avoids 0 / 0.
    if (side > 0) {
        *u += r * c.x / side;
        *v += r * c.y / side;
    }
    return inside_picture(*this, *u, *v);
}

// Unlike project, this does not check the picture frame, only the limits of the lens.
bool MasterCamera::ray(double u, double v, Vec3 *direction) const {
    if (distorted(*this)) return ray_distorted(*this, u, v, direction);
    double theta = 0, du = 0, dv = 0;
    if (kind == MasterKind::fisheye) {
        du = u - fisheye.cx;
        dv = v - fisheye.cy;
        const double rho = std::hypot(du, dv) / fisheye.radius;
        if (rho > fisheye.rho_max) return false;
        if (fisheye.curve.projection != FisheyeProjection::polynomial) {
            theta = fisheye.curve.angle_at(std::hypot(du, dv));
        } else {
            theta = (90.0 - fisheye_elevation_deg(fisheye, rho)) * kDegree;
        }
    } else {
        du = u - pinhole.cx;
        dv = v - pinhole.cy;
        const double r = std::hypot(du, dv);
        if (pinhole.sphere > 0) {
            // At this radius the angle reaches 90 degrees, and beyond it asin has no value.
            if (r >= pinhole.sphere) return false;
            theta = std::asin(r / pinhole.sphere);
        } else {
            theta = std::atan(r / pinhole.focal);
        }
    }
    const double side = std::hypot(du, dv);
    Vec3 cam{0, 0, 1};
    if (side > 0) cam = {std::sin(theta) * du / side, std::sin(theta) * dv / side, std::cos(theta)};
    *direction = axes.to_world(cam);
    return true;
}

bool MasterCamera::back_project(double u, double v, double z, Vec3 *world) const {
    Vec3 d;
    if (!ray(u, v, &d)) return false;
    // A ray almost parallel to the plane would meet it absurdly far away or not at all.
    if (std::fabs(d.z) < 1e-12) return false;
    // From a height of 5 down to z = 0 with d.z = -0.5, t is -5 / -0.5 = 10. A t of zero or less
    // means the plane is not ahead of the camera.
    const double t = (z - position.z) / d.z;
    if (t <= 0) return false;
    *world = position + t * d;
    return true;
}

}  // namespace fptz_sim
