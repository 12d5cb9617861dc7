// Synthetic installations for the extension's tests, in world metres with
// the ground at z = 0: a fisheye looking down or a tilted pinhole camera at
// a mounting height, a level dome at an offset with its own pan zero and
// sense, readings rounded to 0.1 degree and clicks with Gaussian noise
// rounded to whole pixels. The projections here are written from the
// cameras' physics and share no code with the library.
#ifndef QZFPTZ_EXT_TEST_SYNTHETIC_H
#define QZFPTZ_EXT_TEST_SYNTHETIC_H

#include <cstdint>
#include <functional>
#include <vector>

#include "qzfptz.h"
#include "support/real_lens.h"

namespace ext_test {

// splitmix64 with Box-Muller: the same numbers on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double gauss();

private:
    uint64_t state_;
};

struct Vec3 {
    double x, y, z;
};

struct Installation {
    bool fisheye = true;
    int32_t width = 1920, height = 1080;
    double mount_height = 5;
    Vec3 dome_offset{0, 0, 0};  // from the master, world metres
    double dome_heading = 0;    // world direction of the dome's pan 0, radians
    int pan_sense = 1;          // +1 or -1
    // The dome's base leans its pan axis this far from the ground's normal
    // (radians), toward the world direction base_lean_heading.
    double base_lean = 0;
    double base_lean_heading = 0;
    // Fisheye: heading of the picture's x axis. Fixed: heading of the view,
    // tilt below the horizon, roll, focal length and principal point in
    // pixels.
    double heading = 0;
    double tilt = 0.6;
    double roll = 0;
    double focal = 1300;
    double principal_x = 960, principal_y = 540;
    // Fisheye: its axis leans this far from straight down toward the
    // picture's y axis (radians; pi / 2 looks level, as on a wall).
    double fisheye_lean = 0;
    // Fisheye lens: centre and radius in pixels, the default polynomial.
    double lens_cx = 1024, lens_cy = 1024, lens_radius = 1000;
    // Scene points at most this far from the master, horizontally.
    double max_range = 25;
    int32_t c2 = -4453, c1 = -88750, c0 = 90000;
    // The lens the master really has (library: the pinhole, or the
    // configured polynomial), and for a fisheye how far the real circle
    // centre lies from the configured one, pixels.
    RealLens lens;
    double centre_error_x = 0, centre_error_y = 0;
};

// A reasonable installation drawn from rng (heading, dome pan zero, fixed
// camera pose) with the given dome offset.
Installation random_installation(Rng &rng, bool fisheye, Vec3 offset);

// Configures an instance for the installation (no lens correction).
void configure(void *memory, const Installation &inst);

// The master camera's axes in the world: x right and y down in the
// picture, z along the view (a fisheye's lens axis).
void master_axes(const Installation &inst, Vec3 *x, Vec3 *y, Vec3 *z);

Vec3 master_position(const Installation &inst);
Vec3 dome_position(const Installation &inst);

// Master pixel of a world point; false when the camera does not see it.
bool project(const Installation &inst, Vec3 p, double *x, double *y);
// The ground point seen at a picture position (fraction of the usable
// picture: for a fisheye the circle's radius fraction and azimuth, for a
// fixed camera the picture's x and y fractions).
bool ground_point(const Installation &inst, double a, double b, Vec3 *out);

// The true dome direction to a world point as a unit ray in the dome's
// reading convention, and as a reading in decidegrees (rounded to 0.1).
void dome_truth(const Installation &inst, Vec3 p, double *ray);
void dome_reading(const Installation &inst, Vec3 p, int32_t *pan, int32_t *tilt);
// Ray of a reading in decidegrees.
void reading_ray(int32_t pan, int32_t tilt, double *ray);
double angle_between_deg(const double *a, const double *b);

struct Pairs {
    std::vector<int32_t> x, y, pan, tilt;  // norm units, decidegrees
    std::vector<Vec3> world;
    int32_t count() const { return static_cast<int32_t>(x.size()); }
};

// A random picture position in the usable picture, as ground_point's a, b.
void random_picture_position(const Installation &inst, Rng &rng, double *a, double *b);

// count pairs on the ground spread over the usable picture (each the
// farthest in the picture from the ones before of 12 random candidates),
// clicks with noise_px Gaussian noise rounded to whole pixels.
Pairs spread_pairs(const Installation &inst, int32_t count, double noise_px, Rng &rng);
// The same with each click moved by what click_error draws (pixels, x and
// y), for click errors of other distributions than the fit assumes.
using ClickError = std::function<void(Rng &rng, double *dx, double *dy)>;
Pairs spread_pairs(const Installation &inst, int32_t count, const ClickError &click_error,
                   Rng &rng);

// Norm units of a pixel position, rounded.
int32_t to_norm(double px, int32_t size);

}  // namespace ext_test

#endif
