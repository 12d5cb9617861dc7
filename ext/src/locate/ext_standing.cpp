#include "locate/ext_standing.h"

#include <cmath>

#include "geometry/ext_lens.h"
#include "geometry/ext_vec.h"
#include "locate/ext_block_ray.h"
#include "locate/ext_cuboid.h"
#include "locate/ext_locate_limits.h"
#include "locate/ext_upright.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

// The widest half-width, metres, and the highest top, as a part of the
// master's height, of a target aimed at through its solid.
constexpr double kSlenderRadius = 0.5;
constexpr double kSlenderTop = 0.7;
// A wider target is taken as at most this tall, metres (a car's height):
// its solid says little of its height.
constexpr double kWideHeight = 1.5;
// A solid fitted this wide (half-width, metres) is taken for a vehicle,
// as tall as a car.
constexpr double kVehicleRadius = 1.0;
// A car's footprint (metres), and a person's with a person's height.
constexpr Footprint kCar{4.5, 1.8};
constexpr Footprint kPerson{0.48, 0.27};
constexpr double kPersonHeight = 1.7;
// People are this tall, from the shortest to the tall (metres).
constexpr double kShortestPerson = 1.45;
constexpr double kTallPerson = 1.95;
// A target nearer the point below the master than this part of the
// master's height is seen from above.
constexpr double kAboveShare = 1.0;
// A box whose sides a cuboid meets to this much (root mean square:
// pixels and a part of the box's mean side) is taken for a car.
constexpr double kCuboidMisfitPx = 4;
constexpr double kCuboidMisfitShare = 0.03;
// A slender solid measured taller than this (metres) is no person: a car
// seen end on, when a car explains its box.
constexpr double kTallestPerson = 2.2;

// Where the line through the box's centre along (dx, dy) leaves the box.
double reach_along(const Rect &r, double dx, double dy) {
    const double half_w = 0.5 * std::fabs(r.right - r.left);
    const double half_h = 0.5 * std::fabs(r.bottom - r.top);
    double reach = -1;
    if (std::fabs(dx) > 0) reach = half_w / std::fabs(dx);
    if (std::fabs(dy) > 0 && (reach < 0 || half_h / std::fabs(dy) < reach)) {
        reach = half_h / std::fabs(dy);
    }
    return reach < 0 ? 0 : reach;
}

// The dome's ray (in metres) to a point p of the master's frame.
void dome_of_point(const BlockContents &b, const double *p, double *out) {
    if (b.version == 1) {
        double q[3];
        for (int k = 0; k < 3; ++k) q[k] = p[k] - b.offset[k];
        mat_vec3(b.rotation, q, out);
        return;
    }
    // Version 2's map takes a ground point g (n . g = h) to M g / h; a
    // point s above the ground lies s along -R n from its ground point.
    const double s = b.height - dot3(b.normal, p);
    double g[3];
    for (int k = 0; k < 3; ++k) g[k] = p[k] + s * b.normal[k];
    mat_vec3(b.map, g, out);
    for (int k = 0; k < 3; ++k) out[k] = out[k] / b.height - s * b.dome_normal[k];
}

void aim_in_picture(const Optics &o, const BlockContents &b, const Rect &r, const StandingAsk &ask,
                    double *ray, double *zoom, LocateFindings *found) {
    LocateFindings f{};
    f.aim = QZFPTZ_EXT_AIMED_CENTRE;
    double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    double dx = 0, dy = 1;  // an upright fixed camera: feet at the bottom
    bool vertical = true;
    if (o.master_kind == kMasterFisheye) {
        // A fisheye looking down sees a standing target along the radius,
        // its foot toward the lens centre.
        double ax = 0, ay = 0;
        fisheye_axis_point(o, b.lens, &ax, &ay);
        const double ex = ax - cx, ey = ay - cy;
        const double len = std::sqrt(ex * ex + ey * ey);
        vertical = len > 0;
        if (vertical) {
            dx = ex / len;
            dy = ey / len;
        }
    }
    const double reach = reach_along(r, dx, dy);
    f.foot_x = f.top_x = cx;
    f.foot_y = f.top_y = cy;
    if (vertical && reach > 0) {
        f.aim = QZFPTZ_EXT_AIMED_IN_PICTURE;
        f.foot_x = cx + reach * dx;
        f.foot_y = cy + reach * dy;
        f.top_x = cx - reach * dx;
        f.top_y = cy - reach * dy;
        // From the centre, so that the middle is the centre exactly.
        const double along = (1 - 2 * ask.fraction) * reach;
        cx += along * dx;
        cy += along * dy;
    }
    double u[3];
    block_ray(o, b, cx, cy, u);
    mat_vec3(b.map, u, ray);
    *zoom = wanted_zoom(o, b, r, ray);
    *found = f;
}

// Every value finite: a hand-made block of an absurd scale can overflow.
bool all_finite(const double *v, int count) {
    for (int k = 0; k < count; ++k) {
        if (!std::isfinite(v[k])) return false;
    }
    return true;
}

// The box's centre, as far along its ray as `height` (0: none) puts the
// point at the asked fraction of it; without a height, or where that
// point runs off, as the rectangle is located.
void aim_through_centre(const Optics &o, const BlockContents &b, const Rect &r,
                        const StandingAsk &ask, double height, int32_t height_source, double *ray,
                        double *zoom, LocateFindings *found) {
    LocateFindings f{};
    const double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    f.foot_x = f.top_x = cx;
    f.foot_y = f.top_y = cy;
    double uc[3];
    block_ray(o, b, cx, cy, uc);
    const double along = dot3(b.normal, uc);
    const double drop = b.height - ask.fraction * height;
    bool placed = false;
    if (height > 0 && along > kHorizon && drop > 0) {
        double point[3];
        for (int k = 0; k < 3; ++k) point[k] = drop / along * uc[k];
        dome_of_point(b, point, ray);
        f.distance = norm3(ray);
        placed = all_finite(ray, 3) && std::isfinite(f.distance);
    }
    if (placed) {
        f.aim = QZFPTZ_EXT_AIMED_ON_GROUND;
        f.height_source = height_source;
        f.foot_on_ground = true;
        f.height = height;
    } else {
        f = LocateFindings{};
        f.aim = QZFPTZ_EXT_AIMED_CENTRE;
        f.foot_x = f.top_x = cx;
        f.foot_y = f.top_y = cy;
        mat_vec3(b.map, uc, ray);
    }
    *zoom = wanted_zoom(o, b, r, ray);
    *found = f;
}

// A wide solid (a vehicle) seen obliquely: its box runs along the vertical
// from the footprint's nearest bottom edge to its farthest top edge, and a
// solid symmetric about its middle has that middle halfway between the two
// (the near edge on the ground, the far one `height` above it).
bool aim_through_extent(const Optics &o, const BlockContents &b, const Rect &r,
                        const StandingAsk &ask, double dx, double dy, double height,
                        int32_t height_source, double *ray, double *zoom, LocateFindings *found) {
    const double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    double reach = reach_along(r, dx, dy);
    const double margin = kBoxMarginPx < reach ? kBoxMarginPx : 0;
    reach -= margin;
    if (!(reach > 0) || !(height > 0)) return false;
    LocateFindings f{};
    f.foot_x = cx + reach * dx;
    f.foot_y = cy + reach * dy;
    f.top_x = cx - reach * dx;
    f.top_y = cy - reach * dy;
    double uf[3], ut[3];
    block_ray(o, b, f.foot_x, f.foot_y, uf);
    block_ray(o, b, f.top_x, f.top_y, ut);
    const double along_f = dot3(b.normal, uf), along_t = dot3(b.normal, ut);
    const double top_drop = b.height - height;
    if (!(along_f > kHorizon) || !(along_t > kHorizon) || !(top_drop > 0)) return false;
    double point[3];
    for (int k = 0; k < 3; ++k) {
        const double near_edge = b.height / along_f * uf[k];
        const double far_edge = top_drop / along_t * ut[k];
        point[k] = 0.5 * (near_edge + far_edge) - (ask.fraction - 0.5) * height * b.normal[k];
    }
    dome_of_point(b, point, ray);
    f.distance = norm3(ray);
    if (!all_finite(ray, 3) || !std::isfinite(f.distance)) return false;
    f.aim = QZFPTZ_EXT_AIMED_ON_GROUND;
    f.height_source = height_source;
    f.foot_on_ground = true;
    f.height = height;
    *zoom = wanted_zoom(o, b, r, ray);
    *found = f;
    return true;
}

// A cuboid of a usual footprint and height fitted to the box: the point at
// the asked fraction of its height above its footprint's middle (with a
// host-given height, on that point's ray as far as the given height places
// it), and the zoom that frames its corners; false when no such target
// explains the box.
bool aim_through_cuboid(const Optics &o, const BlockContents &b, const Rect &r,
                        const StandingAsk &ask, const Footprint &usual, double height, double *ray,
                        double *zoom, LocateFindings *found) {
    const bool given = ask.given_height > 0;
    Cuboid c{};
    const double side = 0.5 * (std::fabs(r.right - r.left) + std::fabs(r.bottom - r.top));
    if (!cuboid_from_box(o, b, r, usual, height, &c) ||
        !(c.misfit_px <= kCuboidMisfitPx + kCuboidMisfitShare * side)) {
        return false;
    }
    const double *n = b.normal;
    double point[3];
    for (int k = 0; k < 3; ++k) point[k] = c.centre[k] - ask.fraction * height * n[k];
    if (given) {
        const double along = dot3(n, point);
        const double drop = b.height - ask.fraction * ask.given_height;
        if (along > kHorizon * norm3(point) && drop > 0) {
            const double scale = drop / along;
            for (int k = 0; k < 3; ++k) point[k] *= scale;
        }
    }
    dome_of_point(b, point, ray);
    LocateFindings f{};
    f.distance = norm3(ray);
    double across[3];
    cross3(n, c.along, across);
    double fill[8][3];
    for (int i = 0; i < 8; ++i) {
        const double a = (i & 1 ? 0.5 : -0.5) * c.length;
        const double w = (i & 2 ? 0.5 : -0.5) * c.width;
        const double up = i & 4 ? height : 0;
        double p[3];
        for (int k = 0; k < 3; ++k) p[k] = c.centre[k] + a * c.along[k] + w * across[k] - up * n[k];
        dome_of_point(b, p, fill[i]);
    }
    const double lengths[2] = {f.distance, c.misfit_px};
    if (!all_finite(ray, 3) || !all_finite(&fill[0][0], 24) || !all_finite(lengths, 2))
        return false;
    f.aim = QZFPTZ_EXT_AIMED_ON_GROUND;
    f.height_source = given ? QZFPTZ_EXT_HEIGHT_GIVEN : QZFPTZ_EXT_HEIGHT_MEASURED;
    f.foot_on_ground = true;
    f.height = given ? ask.given_height : height;
    f.width = c.width;
    f.foot_x = c.foot_x;
    f.foot_y = c.foot_y;
    f.top_x = c.top_x;
    f.top_y = c.top_y;
    *zoom = zoom_to_fill(fill, 8, ray);
    *found = f;
    return true;
}

// The point at the asked fraction of the solid's axis, and the zoom that
// frames the solid; false where a value runs off.
bool aim_through_solid(const BlockContents &b, const StandingAsk &ask, const Upright &up,
                       double *ray, double *zoom, LocateFindings *found) {
    LocateFindings f{};
    f.foot_x = up.foot_x;
    f.foot_y = up.foot_y;
    f.top_x = up.top_x;
    f.top_y = up.top_y;
    double height = up.height;
    f.height_source = QZFPTZ_EXT_HEIGHT_MEASURED;
    if (ask.given_height > 0) {
        height = ask.given_height;
        f.height_source = QZFPTZ_EXT_HEIGHT_GIVEN;
    }
    double top[3], point[3];
    for (int k = 0; k < 3; ++k) {
        top[k] = up.foot[k] - height * b.normal[k];
        point[k] = up.foot[k] - ask.fraction * up.height * b.normal[k];
    }
    if (ask.given_height > 0) {
        // The point measured is seen where it is; the given height says
        // how far along that ray it lies.
        const double along = dot3(b.normal, point);
        const double drop = b.height - ask.fraction * height;
        if (along > kHorizon * norm3(point) && drop > 0) {
            const double scale = drop / along;
            for (int k = 0; k < 3; ++k) point[k] *= scale;
        }
    }
    f.aim = QZFPTZ_EXT_AIMED_ON_GROUND;
    f.foot_on_ground = true;
    f.height = height;
    f.width = 2 * up.radius;
    dome_of_point(b, point, ray);
    f.distance = norm3(ray);

    // The zoom: the target as tall as it is and as wide as it is, at its
    // distance, just fills the view.
    double fill[4][3];
    dome_of_point(b, up.foot, fill[0]);
    dome_of_point(b, top, fill[1]);
    double side[3];
    cross3(b.normal, point, side);
    if (normalize3(side)) {
        for (int s = 0; s < 2; ++s) {
            double p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = point[k] + (s == 0 ? up.radius : -up.radius) * side[k];
            dome_of_point(b, p, fill[2 + s]);
        }
    } else {
        dome_of_point(b, up.foot, fill[2]);
        dome_of_point(b, top, fill[3]);
    }
    const double lengths[3] = {f.height, f.width, f.distance};
    if (!all_finite(ray, 3) || !all_finite(&fill[0][0], 12) || !all_finite(lengths, 3)) {
        return false;
    }
    *zoom = zoom_to_fill(fill, 4, ray);
    *found = f;
    return true;
}

}  // namespace

void aim_at_standing(const Optics &o, const BlockContents &b, const Rect &r, const StandingAsk &ask,
                     double *ray, double *zoom, LocateFindings *found) {
    if (!b.has_geometry) {
        aim_in_picture(o, b, r, ask, ray, zoom, found);
        return;
    }
    const double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    double dx = 0, dy = 0;
    Upright up{};
    const bool fitted =
        vertical_at(o, b, cx, cy, &dx, &dy) && upright_from_box(o, b, r, dx, dy, &up);
    // A box that shows no slender upright solid (a vehicle seen from above
    // fits one as wide as a car, or one reaching up to the master) is no
    // better aimed at through the solid than through its centre.
    const bool slender =
        fitted && up.radius <= kSlenderRadius && up.height <= kSlenderTop * b.height;
    const bool tall = slender && up.height > kTallestPerson;
    if ((!slender || tall) && aim_through_cuboid(o, b, r, ask, kCar, kWideHeight, ray, zoom, found))
        return;
    // Seen from nearly straight above, a box cannot tell a target's height
    // from its width: a person's cuboid, as tall as measured within
    // people's heights, where a person explains the box.
    const double along_ground = fitted ? dot3(up.foot, up.foot) - b.height * b.height : 0;
    const bool from_above =
        !fitted || along_ground < kAboveShare * kAboveShare * b.height * b.height;
    const double person_height = !fitted                       ? kPersonHeight
                                 : up.height < kShortestPerson ? kShortestPerson
                                 : up.height > kTallPerson     ? kTallPerson
                                                               : up.height;
    if (from_above && aim_through_cuboid(o, b, r, ask, kPerson, person_height, ray, zoom, found)) {
        // The solid's width, where measured, rather than the usual one.
        if (fitted) found->width = 2 * up.radius;
        return;
    }
    if (slender && aim_through_solid(b, ask, up, ray, zoom, found)) return;
    // The target seen from straight above, a foot that never meets the
    // ground, or no slender solid: the box's centre, as far along its ray as
    // the given height (or the measured one, at most a car's) puts the point.
    if (ask.given_height > 0) {
        aim_through_centre(o, b, r, ask, ask.given_height, QZFPTZ_EXT_HEIGHT_GIVEN, ray, zoom,
                           found);
    } else {
        const double height = !fitted ? 0 : up.height < kWideHeight ? up.height : kWideHeight;
        const double wide_height = up.radius >= kVehicleRadius ? kWideHeight : height;
        // A ceiling fisheye's box is square to the picture, not to the radius
        // the solid lies along: its corners say too little of the two edges.
        const bool oblique = o.master_kind != kMasterFisheye;
        if (fitted && oblique &&
            aim_through_extent(o, b, r, ask, dx, dy, wide_height, QZFPTZ_EXT_HEIGHT_MEASURED, ray,
                               zoom, found)) {
            return;
        }
        aim_through_centre(o, b, r, ask, height, QZFPTZ_EXT_HEIGHT_MEASURED, ray, zoom, found);
    }
}

}  // namespace fptz_ext
