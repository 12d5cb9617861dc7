// The installer's work on one installation and the targets it is judged
// on: clicked pairs (master point in norm units, the dome's reading) and
// held-out targets with the rectangle a host would send for each.
#ifndef FPTZ_SIM_TRIAL_H
#define FPTZ_SIM_TRIAL_H

#include <vector>

#include "qzfptz.hpp"
#include "sim_installation.h"

namespace fptz_sim {

struct Target {
    Vec3 world;         // the point the dome should aim at
    qzfptz::Rect rect;  // norm units: a cube's centred on its pixel, a detector's box
    // What the host sends with the box: the target's height (0: none)
    // and the point to aim at as a fraction of that height.
    double given_height_m = 0;
    double aim_fraction = 0.5;
    double height_m = 0;    // a standing target's true height; 0 for a cube
    bool standing = false;  // rect is a detector's box around a standing target
};

struct Trial {
    Installation installation;
    std::vector<Vec3> pair_points;  // the scene points the installer used
    std::vector<qzfptz::PointPair> pairs;
    // Which pairs were clicked off the ground (on a wall or a platform):
    // not wrong pairs, so flagging them is a false accusation.
    std::vector<bool> pair_off_ground;
    std::vector<Target> targets;
};

// Norm units for a whole master pixel: the smallest value that the
// library's conversion (v * size / 8192, truncated) turns back into p.
int32_t pixel_to_norm(int32_t p, int32_t size);

// The installation, its pairs and its targets, all from one seed.
Trial draw_trial(const Scenario &s, uint64_t seed);

// Pairs and targets for a given installation.
Trial trial_for(const Installation &in, const Scenario &s, Rng &rng);

// Whether the scene point p is one an installer would click: inside the
// usable picture (the lens circle or the frame's margin), within range
// and below the dome; (u, v) its picture point.
bool usable_scene_point(const Installation &in, const Scenario &s, Vec3 p, double *u, double *v);

// An installer's click on the exact picture coordinate: Gaussian noise,
// rounded to a whole pixel inside the picture.
int32_t click_pixel(double exact, double noise, int32_t size, Rng &rng);

// The rectangle around a target: the master-picture extent of a 0.8 m
// cube centred on it, centred on its own pixel; false if unseen.
bool target_rect(const MasterCamera &m, Vec3 world, qzfptz::Rect *rect);

}  // namespace fptz_sim

#endif
