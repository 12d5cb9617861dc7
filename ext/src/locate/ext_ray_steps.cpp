/*
 * Samples block_ray around a pixel to get the ray's derivatives, which pixel_step then inverts to
 * turn a wanted ray change into pixels.
 */
#include "locate/ext_ray_steps.h"

#include "geometry/ext_vec.h"
#include "locate/ext_block_ray.h"

namespace fptz_ext {

RayAt ray_at(const Optics &o, const BlockContents &block, double x, double y) {
    // Samples lie half a pixel either side, so 2 * h is 1.
    constexpr double h = 0.5;
    RayAt r{};
    double a[3], b[3];
    block_ray(o, block, x, y, r.u);
    block_ray(o, block, x + h, y, a);
    block_ray(o, block, x - h, y, b);
    for (int k = 0; k < 3; ++k) r.jx[k] = (a[k] - b[k]) / (2 * h);
    block_ray(o, block, x, y + h, a);
    block_ray(o, block, x, y - h, b);
    for (int k = 0; k < 3; ++k) r.jy[k] = (a[k] - b[k]) / (2 * h);
    return r;
}

bool pixel_step(const RayAt &r, const double *v, double *sx, double *sy) {
    const double axx = dot3(r.jx, r.jx), axy = dot3(r.jx, r.jy), ayy = dot3(r.jy, r.jy);
    const double bx = dot3(r.jx, v), by = dot3(r.jy, v);
    const double det = axx * ayy - axy * axy;
    // Parallel or zero jx and jy give 0; the negated test also rejects NaN, leaving *sx and *sy
    // unwritten.
    if (!(det > 0)) return false;
    *sx = (ayy * bx - axy * by) / det;
    *sy = (axx * by - axy * bx) / det;
    return true;
}

}  // namespace fptz_ext
