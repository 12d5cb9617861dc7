#include "fit/ext_trust.h"

#include <cmath>

#include "geometry/ext_rays.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

// The view is sampled on this many points a side.
constexpr int32_t kGrid = 11;

// The mean square angle (radians squared) of a ray from the axis, as the
// chord's: 2 - 2 cos, which is the angle squared to fourth order, without
// an arccosine.
double chord2(const double *axis, const double *ray) {
    return 2 - 2 * dot3(axis, ray) / norm3(ray);
}

// The mean square angle of the view's rays from the axis.
double view_spread2(const Optics &o, const double *axis) {
    double sum = 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kGrid; ++i) {
        for (int32_t j = 0; j < kGrid; ++j) {
            const double fx = (i + 0.5) / kGrid;
            const double fy = (j + 0.5) / kGrid;
            double x, y;
            if (o.master_kind == kMasterFisheye) {
                x = o.cx + (2 * fx - 1) * o.radius;
                y = o.cy + (2 * fy - 1) * o.radius;
                const double dx = x - o.cx, dy = y - o.cy;
                if (dx * dx + dy * dy > o.radius * o.radius) continue;
            } else {
                x = fx * o.picture_width;
                y = fy * o.picture_height;
            }
            double ray[3];
            master_ray(o, x, y, ray);
            sum += chord2(axis, ray);
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

}  // namespace

double view_over_spread(const PairSet &pairs, const Selection &sel) {
    double axis[3] = {0, 0, 0};
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (!sel.use[i]) continue;
        const double *r = pairs.master[i];
        const double len = norm3(r);
        for (int k = 0; k < 3; ++k) axis[k] += r[k] / len;
    }
    if (!normalize3(axis)) return -1;
    double spread = 0;
    for (int32_t i = 0; i < pairs.count; ++i) {
        if (sel.use[i]) spread += chord2(axis, pairs.master[i]);
    }
    spread /= sel.count;
    if (!(spread > 1e-12)) return -1;
    return std::sqrt(view_spread2(pairs.optics, axis) / spread);
}

double expected_error_deg(double scatter_deg, int32_t params, int32_t used, double reach) {
    if (!(scatter_deg >= 0) || used < 1 || !(reach >= 0)) return -1;
    return scatter_deg * std::sqrt(static_cast<double>(params) / used) *
           std::sqrt(1 + reach * reach);
}

}  // namespace fptz_ext
