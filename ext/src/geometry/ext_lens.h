// The master's lens as the pairs show it, on top of the configured optics:
// a few terms that bend the configured master ray, learnt by the fit,
// stored in the block and applied again by locate.
//
// Fixed master (kLensRadial): radial distortion of the configured ray
// (u, v, 1), the lens-corrected reference-frame pixel as
// ((x - 640) / 640, (y - h/2) / 640, 1):
//   (u, v) -> c + ((u, v) - c) / (1 + k1 r^2 + k2 r^4),  r = |(u, v) - c|,
//   the division model: the lens's distortion (r - r_ideal) / r_ideal at
//   the distorted radius r is k1 r^2 + k2 r^4 (a barrel lens has k1 < 0;
//   the denominator is held at 0.1 or more). term[0] k1, term[1] k2,
//   term[2..3] the centre c in the same units (the model's principal point,
//   or (0, 0), the picture's middle, for the plane model), term[4] 0.
//   count 1 (k1) or 2.
// Fisheye master (kLensFisheyeCurve): the angle off the lens axis replaces
// the configured elevation polynomial. With (px, py) the click's offset
// from the configured circle centre over the configured radius:
//   q = (px, py) - (term[3], term[4])     the circle centre's learnt shift
//   rho = |q|, theta = F(rho / term[0]) (1 + term[1] rho^2 + term[2] rho^4)
//   F: family 1 equidistant x, 2 equisolid 2 asin(x / 2), 3 stereographic
//   2 atan(x / 2), 4 orthographic asin(x) (each the inverse of the
//   projection's radius over its scale term[0]);
//   the ray is (sin theta cos a, sin theta sin a, cos theta) with a the
//   azimuth of q as the configured ray has it (atan2(qx, qy) + 180 deg).
//   count: the terms the fit estimated, of the scale, term[1], term[2] and
//   the centre's two (those not estimated are 0).
// LensFindings as the fit fills them: score[k] is the information
// criterion of the best fit with k lens terms (its whitened cost over the
// noise scale plus a penalty per parameter, smaller for a lens's terms
// after its first; score[0] the best plain model's; -1 where none was
// fitted); the corner distortion is the mean of the picture's four
// corners'; the closest core settings (lens_radius with lens_scale 1024, or
// -1 and -1 for no correction; c2, c1 with c0 = 90000) are searched against
// the learnt lens over the picture, and without a lens learnt are the
// configured ones at no cost.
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

enum LensFamily : int32_t {
    kFamilyNone = 0,
    kFamilyEquidistant = 1,
    kFamilyEquisolid = 2,
    kFamilyStereographic = 3,
    kFamilyOrthographic = 4,
};
constexpr int32_t kFamilyCount = 4;

constexpr int32_t kLensTermCount = 5;

// Term indices.
constexpr int32_t kTermK1 = 0, kTermK2 = 1, kTermCentreU = 2, kTermCentreV = 3;
constexpr int32_t kTermScale = 0, kTermT1 = 1, kTermT2 = 2, kTermShiftX = 3, kTermShiftY = 4;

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
    // store the core block, and what it still costs against this block;
    // core_settings_searched 1 once a learnt lens's search filled them.
    int32_t core_settings_searched;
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

// What a learnt lens bends, of a pixel position under the configured
// optics: fixed, the configured ray's (u, v); fisheye, the offset from the
// configured circle centre over its radius. moved (may be null): the same
// half a pixel to the right, left, down and up.
void lens_input(const Optics &o, double x, double y, double *in);
void lens_inputs_moved(const Optics &o, double x, double y, double (*moved)[2]);

// The bent ray (unit) of a lens input; lens.kind must not be kLensNone.
void bent_ray(const LensTerms &lens, const double *in, double *ray);

// Whether the terms describe a lens that could be real: a fixed master's
// distortion within 40 per cent over the picture and its radius growing
// outward; a fisheye's angle growing from the centre to the circle's edge,
// 60 to 125 degrees there (an orthographic one unclipped up to there),
// its centre shifted by less than 8 per cent of the radius. Fits that leave this have bent the lens
// round a mis-click.
bool lens_plausible(const Optics &o, const LensTerms &lens);

// Fisheye: the picture point of the lens axis, the configured circle
// centre moved by the learnt shift (the configured centre without one).
void fisheye_axis_point(const Optics &o, const LensTerms &lens, double *x, double *y);

// Fisheye: the angle off the axis (radians) the learnt curve gives at rho
// (the shift aside), and the one the configured polynomial gives.
double curve_angle(const LensTerms &lens, double rho);
double configured_angle(const Optics &o, double rho);
// The scale of a family whose curve meets the configured one at rho.
double family_scale_through(const Optics &o, int32_t family, double rho);

}  // namespace fptz_ext

#endif
