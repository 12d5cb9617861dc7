#include "locate/ext_locate.h"

#include <cmath>

#include "engine/fptz_core.h"
#include "geometry/ext_lens.h"
#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"
#include "locate/ext_block_ray.h"
#include "locate/ext_standing.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

// Above this zoom value the wanted zoom is clamped before it is rounded.
constexpr double kZoomCeiling = 1e6;

void centre_of(const Rect &r, double *x, double *y) {
    *x = 0.5 * (r.left + r.right);
    *y = 0.5 * (r.top + r.bottom);
}

// What aim_ray aimed at, for the host's record.
void found_by_rectangle(const Optics &o, const BlockContents &b, const Rect &r,
                        double target_height, const double *aim, LocateFindings *found) {
    LocateFindings f{};
    f.aim = QZFPTZ_EXT_AIMED_CENTRE;
    f.height_source = QZFPTZ_EXT_HEIGHT_NONE;
    centre_of(r, &f.foot_x, &f.foot_y);
    if (target_height > 0 && b.has_geometry) {
        double x = 0, y = 0, u[3];
        foot_point(o, b.lens, r, &x, &y);
        block_ray(o, b, x, y, u);
        if (dot3(b.normal, u) > 1e-9) {
            f.aim = QZFPTZ_EXT_AIMED_ON_GROUND;
            f.height_source = QZFPTZ_EXT_HEIGHT_GIVEN;
            f.foot_on_ground = true;
            f.height = target_height;
            // A hand-made block of an absurd scale can overflow it.
            const double d = norm3(aim);
            f.distance = std::isfinite(d) ? d : 0;
            f.foot_x = x;
            f.foot_y = y;
        }
    }
    f.top_x = f.foot_x;
    f.top_y = f.foot_y;
    *found = f;
}

}  // namespace

void foot_point(const Optics &o, const LensTerms &lens, const Rect &r, double *x, double *y) {
    double cx = 0, cy = 0;
    centre_of(r, &cx, &cy);
    if (o.master_kind == kMasterFixed) {
        // An upright camera sees the feet at the rectangle's lower edge.
        *x = cx;
        *y = r.top > r.bottom ? r.top : r.bottom;
        return;
    }
    // A fisheye looking down sees people lying along the radius, feet
    // toward the lens centre: where the line to the centre leaves the
    // rectangle (its centre when the lens centre lies inside).
    double ax = 0, ay = 0;
    fisheye_axis_point(o, lens, &ax, &ay);
    const double dx = ax - cx;
    const double dy = ay - cy;
    const double half_w = 0.5 * std::fabs(r.right - r.left);
    const double half_h = 0.5 * std::fabs(r.bottom - r.top);
    double s = 1;
    if (std::fabs(dx) > half_w) s = half_w / std::fabs(dx);
    if (std::fabs(dy) > half_h && half_h / std::fabs(dy) < s) s = half_h / std::fabs(dy);
    if (std::fabs(dx) <= half_w && std::fabs(dy) <= half_h) s = 0;
    *x = cx + s * dx;
    *y = cy + s * dy;
}

void aim_ray(const Optics &o, const BlockContents &b, const Rect &r, double target_height,
             double *ray) {
    double x = 0, y = 0;
    centre_of(r, &x, &y);
    double u[3];
    if (target_height > 0 && b.has_geometry) {
        foot_point(o, b.lens, r, &x, &y);
        block_ray(o, b, x, y, u);
        const double along = dot3(b.normal, u);
        if (along > 1e-9) {
            // The foot on the ground, the aim half the target's height
            // above it, both from the master; then seen from the dome.
            if (b.version == 1) {
                double p[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] =
                        b.height * u[k] / along - 0.5 * target_height * b.normal[k] - b.offset[k];
                }
                mat_vec3(b.rotation, p, ray);
                return;
            }
            // Version 2's map is in metres: M u / (n . u) is the foot seen
            // from the dome, R n the way down in the dome's frame.
            mat_vec3(b.map, u, ray);
            for (int k = 0; k < 3; ++k) {
                ray[k] = ray[k] / along - 0.5 * target_height * b.dome_normal[k];
            }
            return;
        }
        // A foot above the horizon never meets the ground: aim as without
        // a height.
        centre_of(r, &x, &y);
    }
    block_ray(o, b, x, y, u);
    mat_vec3(b.map, u, ray);
}

double zoom_to_fill(const double (*points)[3], int count, const double *aim) {
    double pan = 0, tilt = 0;
    dome_angles(aim, &pan, &tilt);
    double f[3], e_pan[3], e_tilt[3];
    dome_ray(pan * 10, tilt * 10, f);
    dome_tangents(pan * 10, tilt * 10, e_pan, e_tilt);
    double half_x = 0;
    double half_y = 0;
    for (int k = 0; k < count; ++k) {
        const double *w = points[k];
        const double along = dot3(w, f);
        // A point behind the dome: the widest view.
        if (!(along > 0)) return 0;
        const double tx = std::fabs(dot3(w, e_pan) / along);
        const double ty = std::fabs(dot3(w, e_tilt) / along);
        if (tx > half_x) half_x = tx;
        if (ty > half_y) half_y = ty;
    }
    const double view_x = portable::tan(0.5 * kViewWidthDeg / kDegPerRad);
    const double view_y = portable::tan(0.5 * kViewHeightDeg / kDegPerRad);
    // Points of no extent differ from the aim by rounding only.
    if (half_x < 1e-9 && half_y < 1e-9) return 0;
    double zoom = kZoomCeiling;
    if (half_x > 0 && 10 * view_x / half_x < zoom) zoom = 10 * view_x / half_x;
    if (half_y > 0 && 10 * view_y / half_y < zoom) zoom = 10 * view_y / half_y;
    return zoom;
}

double wanted_zoom(const Optics &o, const BlockContents &b, const Rect &r, const double *aim) {
    const double corners[4][2] = {
        {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    double rays[4][3];
    for (int k = 0; k < 4; ++k) {
        double u[3];
        block_ray(o, b, corners[k][0], corners[k][1], u);
        mat_vec3(b.map, u, rays[k]);
    }
    return zoom_to_fill(rays, 4, aim);
}

void rounded_angles(const double *ray, int32_t *pan, int32_t *tilt) {
    double p = 0, t = 0;
    dome_angles(ray, &p, &t);
    int32_t pd = fptz_core::trunc_to_int32(std::floor(p * 10 + 0.5));
    if (pd >= 3600) pd -= 3600;
    if (pd < 0) pd += 3600;
    *pan = pd;
    *tilt = fptz_core::trunc_to_int32(std::floor(t * 10 + 0.5));
}

void locate(const void *memory, const Optics &o, const BlockContents &b, const Rect &r,
            const LocateAsk &ask, int32_t *pan, int32_t *tilt, int32_t *zoom,
            LocateFindings *found) {
    double aim[3];
    double z = 0;
    if (ask.standing) {
        aim_at_standing(o, b, r, StandingAsk{ask.fraction, ask.target_height}, aim, &z, found);
    } else {
        aim_ray(o, b, r, ask.target_height, aim);
        z = wanted_zoom(o, b, r, aim);
        found_by_rectangle(o, b, r, ask.target_height, aim, found);
    }
    rounded_angles(aim, pan, tilt);
    if (!(z >= 0)) z = 0;
    if (z > kZoomCeiling) z = kZoomCeiling;
    *zoom = fptz_core::nearest_zoom(memory, fptz_core::trunc_to_int32(std::floor(z + 0.5)));
}

}  // namespace fptz_ext
