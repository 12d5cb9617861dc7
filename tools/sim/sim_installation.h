// One simulated installation: the two cameras in the world and the
// library configuration a host would give for the master.
#ifndef FPTZ_SIM_INSTALLATION_H
#define FPTZ_SIM_INSTALLATION_H

#include <cstdint>
#include <vector>

#include "qzfptz.h"
#include "sim_dome.h"
#include "sim_master.h"
#include "sim_random.h"

namespace fptz_sim {

// What the host hands the library: the init record's image size and zoom
// table, and the configuration.
struct LinkSetup {
    int32_t image_width = 0;
    int32_t image_height = 0;
    std::vector<int32_t> zoom_table;
    QZFPTZ_CONFIG config{};
    // The master's height above the ground as the host tells the
    // extension, metres; 0 when it does not.
    double mount_height_m = 0;
    bool fisheye() const { return config.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
};

enum class TargetKind { cube, standing };

// Where pairs off the ground are clicked: a wall (points 0.5-2.5 m up
// along it), a platform 1 m up, or either, drawn per installation.
enum class OffGround { wall, platform, either };

// The conditions an installation is drawn under. Angles in degrees,
// lengths in metres, noise in master pixels.
struct Scenario {
    MasterKind kind = MasterKind::fisheye;
    double mount_height = 5;
    int pairs = 8;
    double click_noise_px = 2;
    // Distance of the dome from the master, in a horizontal direction drawn
    // per installation, plus a vertical part (positive: above the master).
    double dome_offset = 0;
    double dome_offset_up = 0;
    // Scene points on the ground, or at heights drawn from 0..1.8 m
    // (people and vehicles).
    bool pairs_at_heights = false;
    bool targets_at_heights = false;
    // Pairs spread over the usable picture, or bunched in one part of it
    // (a disc a fifth of the picture across), or spread over one third of
    // it (a strip or band of a fixed master's, a fisheye's sector).
    bool bunched = false;
    bool bunched_third = false;
    int targets = 100;
    // The usable picture: scene points at most this far from the master
    // (horizontally), inside the lens circle or the picture frame.
    double max_range = 25;
    double fisheye_tilt_max = 2;         // the fisheye leans up to this much
    double fixed_roll_max = 0;           // a fixed camera's roll, up to +-this
    bool fixed_lens_correction = false;  // the library's own distorting lens, corrected
    // The master's lens: the library's own models, or a real shape drawn
    // per installation with the host's configuration at the integrator's
    // starting point (then fixed_lens_correction does not apply).
    LensFamily lens = LensFamily::own;
    // Barrel and division lenses: the magnitude of the radial distortion
    // at the picture's corners, drawn from this range (fractions).
    double corner_distortion_min = 0.03, corner_distortion_max = 0.18;
    // Fisheyes: degrees off the axis at the lens circle's rim, drawn toward
    // the low end; 0 and 0: 90-100, orthographic 80-86.
    double fisheye_edge_min_deg = 0, fisheye_edge_max_deg = 0;
    // The dome's base tilted (its pan axis off the ground's normal) by an
    // angle drawn from this range toward a heading drawn from the full
    // turn, from a stream of their own (degrees; 0, 0: level).
    double dome_base_tilt_min_deg = 0, dome_base_tilt_max_deg = 0;
    // The host tells the extension the master's height above the ground.
    bool mount_height_given = false;
    // Held-out targets: points inside a 0.8 m cube (on the ground, or at
    // heights with targets_at_heights), or people, vehicles and objects
    // standing on the ground, each in the box a detector draws around it.
    TargetKind target_kind = TargetKind::cube;
    // Standing targets: the detector's margin around the tight box and
    // the spread of each edge (pixels); the point aimed at, as a fraction
    // of the target's height from its foot; whether the host gives the
    // target's height with its box.
    double box_margin_px = 4;
    double box_jitter_px = 1.5;
    double aim_fraction = 0.5;
    bool target_height_given = false;
    // Of the pairs, this many (drawn per installation from min..max) are
    // clicked off the ground instead, from a stream of their own: the
    // other pairs, the cameras and the targets stay those of the same
    // seed with every pair on the ground.
    int off_ground_min = 0, off_ground_max = 0;
    OffGround off_ground = OffGround::either;
};

struct Installation {
    MasterCamera master;
    Dome dome;
    LinkSetup setup;
};

// Draws the cameras: the master's heading (and lean or tilt), the dome's
// place and pan zero, and writes the matching configuration. A real lens
// comes from a stream of its own: whatever the lens, a seed places the
// cameras alike and leaves the generator where the library's own lens does.
Installation draw_installation(const Scenario &s, Rng &rng);

// A fisheye or fixed master with every random choice given, for tests.
struct FisheyeChoice {
    double heading_deg = 0, lean_deg = 0, lean_heading_deg = 0;
};
struct FixedChoice {
    double heading_deg = 0, tilt_deg = 30, roll_deg = 0, focal_px = 1140;
    bool lens_correction = false;
};
Installation fisheye_installation(double mount_height, const FisheyeChoice &c, Vec3 dome_offset,
                                  double dome_pan_zero_deg);
Installation fixed_installation(double mount_height, const FixedChoice &c, Vec3 dome_offset,
                                double dome_pan_zero_deg);

// The dome zoom values the simulated installations use.
const std::vector<int32_t> &sim_zoom_table();

}  // namespace fptz_sim

#endif
