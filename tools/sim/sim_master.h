// The master camera in the simulated world: a fisheye looking down or a
// fixed pinhole camera, in master-picture pixels (the pixel whose integer
// coordinates are (u, v) is the point (u, v)).
#ifndef FPTZ_SIM_MASTER_H
#define FPTZ_SIM_MASTER_H

#include <cstdint>

#include "sim_lens_family.h"
#include "sim_lens_models.h"
#include "sim_vector.h"

namespace fptz_sim {

// The lens circle and the elevation polynomial as the configuration gives
// them: elevation = (c2 rho^2 + c1 rho + c0) / 100 decidegrees, with rho
// the distance from the centre over the radius; 900 is along the axis.
struct FisheyeLens {
    double cx = 0, cy = 0, radius = 0;  // pixels
    int32_t c2 = -4453, c1 = -88750, c0 = 90000;
    // Largest rho the picture uses (the circle's rim).
    double rho_max = 1.0;
    // A real lens's curve about (cx, cy), with radius its rim; the
    // polynomial above (and the configuration's) when `polynomial`.
    FisheyeCurve curve;
};

// A pinhole camera; with `sphere` set the picture is the sphere's
// orthographic view that a lens correction turns back into this pinhole:
// a ray at angle theta from the axis lands sphere * sin(theta) pixels from
// the principal point.
struct PinholeLens {
    double focal = 1000;  // pixels
    double cx = 0, cy = 0;
    double sphere = 0;  // pixels; 0: no distortion
    // A real lens's distortion of the pinhole picture (focal, cx, cy).
    FixedDistortion distortion;
};

struct MasterCamera {
    MasterKind kind = MasterKind::fisheye;
    int32_t width = 0, height = 0;
    Vec3 position;
    Axes axes;
    FisheyeLens fisheye;
    PinholeLens pinhole;
    // The lens drawn (never a mixture): own, or the family of a real one.
    LensFamily lens = LensFamily::own;

    // The picture point of a world point; false when the camera does not
    // see it (behind it, outside the lens circle or the picture).
    bool project(Vec3 world, double *u, double *v) const;
    // The world direction (unit) seen at picture point (u, v); false
    // outside what the lens can see.
    bool ray(double u, double v, Vec3 *direction) const;
    // The point at height z on the ray through (u, v); false when the ray
    // does not reach that height in front of the camera.
    bool back_project(double u, double v, double z, Vec3 *world) const;
};

// The fisheye's elevation in degrees at rho.
double fisheye_elevation_deg(const FisheyeLens &lens, double rho);

}  // namespace fptz_sim

#endif
