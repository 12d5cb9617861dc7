#include "geometry/ext_lens.h"

namespace fptz_ext {

void master_ray_with_lens(const Optics &o, const LensTerms &lens, double x, double y, double *ray) {
    // No lens term is learnt yet: the configured optics alone.
    (void)lens;
    master_ray(o, x, y, ray);
}

}  // namespace fptz_ext
