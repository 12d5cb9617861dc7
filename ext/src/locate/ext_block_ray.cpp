#include "locate/ext_block_ray.h"

#include "geometry/ext_lens.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

void block_ray(const Optics &o, const BlockContents &b, double x, double y, double *ray) {
    master_ray_with_lens(o, b.lens, x, y, ray);
    if (!b.has_focal) return;
    // (u, v, 1) scaled by its third part: ((u - c_x) / f, (v - c_y) / f, 1).
    const double f = b.focal[0];
    ray[0] = (ray[0] - b.focal[1] * ray[2]) / f;
    ray[1] = (ray[1] - b.focal[2] * ray[2]) / f;
    normalize3(ray);
}

}  // namespace fptz_ext
