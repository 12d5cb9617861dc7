// The master's lens as the pairs show it, on top of the configured optics:
// a few terms that bend the configured master ray, learnt by the fit,
// stored in the block and applied again by locate.
#ifndef QZFPTZ_EXT_LENS_H
#define QZFPTZ_EXT_LENS_H

#include <cstdint>

#include "geometry/ext_rays.h"

namespace fptz_ext {

enum LensKind : int32_t {
    kLensNone = 0,          // the configured optics as they are
    kLensRadial = 1,        // fixed master: radial distortion around a centre
    kLensFisheyeCurve = 2,  // fisheye: a refined radius-to-angle curve
};

constexpr int32_t kLensTermCount = 5;

// What the learnt lens is. The meaning of term[] depends on kind (and, for
// a fisheye, on family); every field is stored in the block as it is.
struct LensTerms {
    int32_t kind;    // LensKind
    int32_t family;  // fisheye: projection family; 0 otherwise
    int32_t count;   // coefficients estimated (0 for kLensNone)
    double term[kLensTermCount];
};

inline LensTerms no_lens() {
    return LensTerms{};
}

// The master's ray of a pixel position under the configured optics bent by
// the learnt lens: a unit vector. For kLensNone exactly master_ray.
void master_ray_with_lens(const Optics &o, const LensTerms &lens, double x, double y, double *ray);

}  // namespace fptz_ext

#endif
