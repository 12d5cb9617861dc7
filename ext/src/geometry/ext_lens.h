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

// How the fit judged the lens, for the report. Angles in degrees.
struct LensFindings {
    int32_t supported;                 // 1 when the pairs could support a lens term at all
                                       // (enough pairs, spread far enough from the centre)
    int32_t criterion;                 // how the number of terms was chosen (a LensCriterion)
    double score[kLensTermCount + 1];  // the criterion's figure with 0, 1, ... terms
                                       // (-1 where not fitted)
    double corner_distortion_pct;      // fixed: (r_distorted - r_ideal) / r_ideal at the
                                       // picture's corner, per cent; 0 otherwise
    double edge_deviation_deg;         // fisheye: learnt minus configured angle off the
                                       // axis at the circle's edge; 0 otherwise
    // The core configuration closest to the learnt lens, for hosts that
    // store the core block, and what it still costs against this block.
    int32_t core_lens_radius, core_lens_scale;                  // fixed master
    int32_t core_fisheye_c2, core_fisheye_c1, core_fisheye_c0;  // fisheye master
    double core_settings_cost_deg;  // root mean square angle over the picture between
                                    // the closest core settings' rays and the learnt ones
};

enum LensCriterion : int32_t {
    kLensCriterionNone = 0,         // no term was considered
    kLensCriterionLeaveOneOut = 1,  // smallest leave-one-out error, with a margin
    kLensCriterionInformation = 2,  // an information criterion
};

inline LensTerms no_lens() {
    return LensTerms{};
}

// The master's ray of a pixel position under the configured optics bent by
// the learnt lens: a unit vector. For kLensNone exactly master_ray.
void master_ray_with_lens(const Optics &o, const LensTerms &lens, double x, double y, double *ray);

}  // namespace fptz_ext

#endif
