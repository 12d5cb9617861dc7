/*
 * Turns a master pixel into a unit ray in two stages: lens_input reduces the pixel to a
 * dimensionless position, and bent_ray applies the learnt terms to it. master_ray_with_lens chains
 * the two. The term slots mean different things for each lens kind, so code reading them has to
 * settle the kind first. lens_plausible samples the same fisheye curve that bent_ray uses, and
 * checks the radial model through its distortion and slope.
 */
#include "geometry/ext_lens.h"

#include <cmath>

#include "geometry/ext_math.h"
#include "geometry/ext_vec.h"

namespace fptz_ext {

namespace {

constexpr double kDecidegToRad = kPi / 1800.0;
constexpr double kLeastDistortionShare = 0.1;
// What a real lens stays within (lens_plausible).
constexpr double kMaxDistortion = 0.4;
constexpr double kMaxShift = 0.08;
constexpr double kMinEdgeAngle = 60 * kPi / 180;
constexpr double kMaxEdgeAngle = 125 * kPi / 180;
constexpr int32_t kCurveChecks = 8;

// Clamps the argument, so a radius beyond the projection's reach saturates instead of giving NaN:
// orthographic stops at 90 degrees, equisolid at 180.
double arcsine(double y) {
    if (y > 1) y = 1;
    if (y < -1) y = -1;
    return portable::atan2(y, std::sqrt(1 - y * y));
}

// The family's angle off the axis at radius x (in units of its scale).
double family_angle(int32_t family, double x) {
    switch (family) {
        case kFamilyEquisolid:
            return 2 * arcsine(0.5 * x);
        case kFamilyStereographic:
            return 2 * portable::atan(0.5 * x);
        case kFamilyOrthographic:
            return arcsine(x);
        default:
            return x;
    }
}

// The family's radius (in units of its scale) at an angle off the axis.
double family_radius(int32_t family, double theta) {
    switch (family) {
        case kFamilyEquisolid:
            return 2 * portable::sin(0.5 * theta);
        case kFamilyStereographic:
            return 2 * portable::tan(0.5 * theta);
        case kFamilyOrthographic:
            // Held at 90 degrees, because past that the sine falls and a wider angle would get a
            // smaller radius.
            return portable::sin(theta < 0.5 * kPi ? theta : 0.5 * kPi);
        default:
            return theta;
    }
}

}  // namespace

void lens_input(const Optics &o, double x, double y, double *in) {
    if (o.master_kind == kMasterFisheye) {
        in[0] = (x - o.cx) / o.radius;
        in[1] = (y - o.cy) / o.radius;
        return;
    }
    // master_ray's arithmetic, before the normalisation.
    double rx = 0, ry = 0;
    fixed_reference_position(o, x, y, &rx, &ry);
    const double half = o.reference_width / 2;
    // Both axes are divided by half the width, so one unit is the same length across and down and
    // radii stay circular.
    in[0] = (rx - half) / half;
    in[1] = (ry - std::floor(o.reference_height / 2)) / half;
}

void lens_inputs_moved(const Optics &o, double x, double y, double (*moved)[2]) {
    constexpr double h = 0.5;
    lens_input(o, x + h, y, moved[0]);
    lens_input(o, x - h, y, moved[1]);
    lens_input(o, x, y + h, moved[2]);
    lens_input(o, x, y - h, moved[3]);
}

void fisheye_axis_point(const Optics &o, const LensTerms &lens, double *x, double *y) {
    *x = o.cx;
    *y = o.cy;
    // Slot 3 is a shift only for a fisheye curve; a radial lens keeps its centre's v there.
    if (lens.kind != kLensFisheyeCurve) return;
    *x += lens.term[kTermShiftX] * o.radius;
    *y += lens.term[kTermShiftY] * o.radius;
}

double curve_angle(const LensTerms &lens, double rho) {
    const double r2 = rho * rho;
    const double shape = 1 + lens.term[kTermT1] * r2 + lens.term[kTermT2] * r2 * r2;
    return family_angle(lens.family, rho / lens.term[kTermScale]) * shape;
}

double configured_angle(const Optics &o, double rho) {
    // The polynomial gives hundredths of a tenth of a degree: 90000 / 100 = 900, times pi / 1800,
    // is pi / 2, which leaves an angle of 0 off the axis.
    const double elevation = ((o.c2 * rho) * rho + o.c1 * rho + o.c0) / 100 * kDecidegToRad;
    return 0.5 * kPi - elevation;
}

double family_scale_through(const Optics &o, int32_t family, double rho) {
    // Solves rho / scale = r, so the curve meets the configured one only while its T1 and T2 are
    // 0. A radius that is not positive falls back to a scale of 1.
    const double r = family_radius(family, configured_angle(o, rho));
    return r > 0 ? rho / r : 1.0;
}

void bent_ray(const LensTerms &lens, const double *in, double *ray) {
    if (lens.kind == kLensFisheyeCurve) {
        const double qx = in[0] - lens.term[kTermShiftX];
        const double qy = in[1] - lens.term[kTermShiftY];
        const double rho = std::sqrt(qx * qx + qy * qy);
        double st = 0, ct = 0;
        portable::sincos(curve_angle(lens, rho), &st, &ct);
        // The configured azimuth atan2(qx, qy) + 180 degrees, by its sides.
        const double ca = rho > 0 ? -qy / rho : -1.0;
        // Adding 180 degrees negates both sides. At the centre the fallback matches atan2(0, 0) +
        // 180 degrees and does no harm, since the sine of the angle is 0 there.
        const double sa = rho > 0 ? -qx / rho : 0.0;
        ray[0] = st * ca;
        ray[1] = st * sa;
        ray[2] = ct;
        return;
    }
    const double cu = lens.term[kTermCentreU];
    const double cv = lens.term[kTermCentreV];
    const double du = in[0] - cu;
    const double dv = in[1] - cv;
    const double r2 = du * du + dv * dv;
    // The distortion k1 r^2 + k2 r^4 at the distorted radius r; beyond -90
    // per cent a lens would show nothing, and the ray stays where it is there.
    double d = 1 + lens.term[kTermK1] * r2 + lens.term[kTermK2] * r2 * r2;
    // Written as a negated comparison so that a NaN also ends up at the floor.
    if (!(d > kLeastDistortionShare)) d = kLeastDistortionShare;
    // With k1 = -0.2, k2 = 0 and an offset of 1 from the centre, d is 0.8 and the offset grows to
    // 1.25.
    ray[0] = cu + du / d;
    ray[1] = cv + dv / d;
    ray[2] = 1;
    normalize3(ray);
}

bool lens_plausible(const Optics &o, const LensTerms &lens) {
    for (double v : lens.term) {
        if (!std::isfinite(v)) return false;
    }
    if (lens.kind == kLensFisheyeCurve) {
        // Checked before curve_angle divides by the scale.
        if (!(lens.term[kTermScale] > 0)) return false;
        // An orthographic curve must reach the circle's edge unclipped.
        if (lens.family == kFamilyOrthographic && !(lens.term[kTermScale] >= 1)) return false;
        const double sx = lens.term[kTermShiftX], sy = lens.term[kTermShiftY];
        if (!(sx * sx + sy * sy < kMaxShift * kMaxShift)) return false;
        double last = 0;
        for (int32_t k = 1; k <= kCurveChecks; ++k) {
            const double theta = curve_angle(lens, static_cast<double>(k) / kCurveChecks);
            // Starting from 0, each ring must lie strictly further out than the one before; the
            // final ring is the circle's edge, so last then holds the edge angle.
            if (!(theta > last)) return false;
            last = theta;
        }
        return last > kMinEdgeAngle && last < kMaxEdgeAngle;
    }
    if (lens.kind != kLensRadial) return true;
    // The farthest corner from the centre, in the ray's units.
    const double corners[4][2] = {
        {0, 0}, {o.picture_width, 0}, {0, o.picture_height}, {o.picture_width, o.picture_height}};
    double reach = 0;
    for (const auto &c : corners) {
        double in[2];
        lens_input(o, c[0], c[1], in);
        const double du = in[0] - lens.term[kTermCentreU], dv = in[1] - lens.term[kTermCentreV];
        const double r = std::sqrt(du * du + dv * dv);
        // The learnt centre may be off the picture's middle, so the corners differ in distance and
        // the largest one sets the range to check.
        if (r > reach) reach = r;
    }
    for (int32_t k = 1; k <= kCurveChecks; ++k) {
        const double r = reach * k / kCurveChecks;
        const double r2 = r * r;
        const double d = lens.term[kTermK1] * r2 + lens.term[kTermK2] * r2 * r2;
        // The sign of the derivative of r / (1 + d). k1 = -0.1, k2 = 0.4 at r = 1 gives d = 0.3,
        // within the limit, but a slope of -0.1: the picture would fold back, so it is refused.
        const double slope = 1 - lens.term[kTermK1] * r2 - 3 * lens.term[kTermK2] * r2 * r2;
        if (!(d > -kMaxDistortion && d < kMaxDistortion) || !(slope > 0)) return false;
    }
    return true;
}

void master_ray_with_lens(const Optics &o, const LensTerms &lens, double x, double y, double *ray) {
    // Has to be diverted here, as bent_ray treats every kind but the fisheye curve as radial.
    if (lens.kind == kLensNone) {
        master_ray(o, x, y, ray);
        return;
    }
    double in[2];
    lens_input(o, x, y, in);
    bent_ray(lens, in, ray);
}

}  // namespace fptz_ext
