#include "sim_installation.h"

#include <cmath>

#include "qzfptz.hpp"
#include "sim_lens_draw.h"

namespace fptz_sim {

namespace {

constexpr int32_t kFisheyeSide = 2048;
constexpr int32_t kFixedWidth = 1920;
constexpr int32_t kFixedHeight = 1080;
// Lens correction values of the simulated distorting lens (reference
// pixels, 1/1024).
constexpr int32_t kCorrectionRadius = 1000;
constexpr int32_t kCorrectionScale = 1250;

// Makes a temporary instance just to read its configuration, so fields that the builders below
// leave alone keep the library's own values.
QZFPTZ_CONFIG defaults(int32_t w, int32_t h) {
    auto inst = qzfptz::Instance::create(w, h, sim_zoom_table());
    return inst.value.config();
}

// A configuration value in norm units back in pixels, as the library
// converts it.
int32_t to_pixels(int32_t norm, int32_t size) {
    // The division drops the fraction. On a side of 2048, norm 4096 gives pixel 1024 and norm 4000
    // gives 1000.
    return static_cast<int32_t>(static_cast<int64_t>(norm) * size / 8192);
}

// pan_sense keeps its default of +1, so the domes built here all pan counter-clockwise.
Dome make_dome(Vec3 master, Vec3 offset, double pan_zero_deg) {
    Dome d;
    d.position = master + offset;
    d.pan_zero_deg = pan_zero_deg;
    return d;
}

}  // namespace

const std::vector<int32_t> &sim_zoom_table() {
    // Built once on first use, which C++ makes thread-safe; the sweep's workers can reach this at
    // the same time. The returned reference stays valid until the program ends.
    static const std::vector<int32_t> table = {10, 20, 30, 40, 50, 60, 80, 100, 120, 150, 200};
    return table;
}

Installation fisheye_installation(double mount_height, const FisheyeChoice &c, Vec3 dome_offset,
                                  double dome_pan_zero_deg) {
    Installation in;
    MasterCamera &m = in.master;
    m.kind = MasterKind::fisheye;
    m.width = m.height = kFisheyeSide;
    m.position = {0, 0, mount_height};
    // Looking straight down, the picture's right toward heading_deg; then
    // leaned by lean_deg about a level axis.
    const double h = c.heading_deg * kDegree;
    Axes a;
    a.forward = {0, 0, -1};
    a.right = {std::cos(h), std::sin(h), 0};
    a.down = cross(a.forward, a.right);
    const double lh = c.lean_heading_deg * kDegree;
    const Vec3 axis{std::cos(lh), std::sin(lh), 0};
    const double lean = c.lean_deg * kDegree;
    // The braces follow the member order right, down, forward. Turning all three by the same angle
    // about the same axis keeps them at right angles to each other.
    a = {rotate(a.right, axis, lean), rotate(a.down, axis, lean), rotate(a.forward, axis, lean)};
    m.axes = a;

    LinkSetup &s = in.setup;
    s.image_width = s.image_height = kFisheyeSide;
    s.zoom_table = sim_zoom_table();
    s.config = defaults(s.image_width, s.image_height);
    s.config.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    s.config.zoom_mode = 1;
    s.config.fisheye_cx = 4096;
    s.config.fisheye_cy = 4096;
    s.config.fisheye_radius = 4000;
    // The simulated lens is read back from the configuration rather than set apart from it, so it
    // includes the same truncation to whole pixels. The polynomial below is the library's default
    // one.
    m.fisheye.cx = to_pixels(s.config.fisheye_cx, s.image_width);
    m.fisheye.cy = to_pixels(s.config.fisheye_cy, s.image_height);
    // The radius is in norm units of the picture's height.
    m.fisheye.radius = to_pixels(s.config.fisheye_radius, s.image_height);
    m.fisheye.c2 = s.config.fisheye_c2;
    m.fisheye.c1 = s.config.fisheye_c1;
    m.fisheye.c0 = s.config.fisheye_c0;
    in.dome = make_dome(m.position, dome_offset, dome_pan_zero_deg);
    return in;
}

Installation fixed_installation(double mount_height, const FixedChoice &c, Vec3 dome_offset,
                                double dome_pan_zero_deg) {
    Installation in;
    MasterCamera &m = in.master;
    m.kind = MasterKind::fixed;
    m.width = kFixedWidth;
    m.height = kFixedHeight;
    m.position = {0, 0, mount_height};
    const double h = c.heading_deg * kDegree, t = c.tilt_deg * kDegree;
    Axes a;
    // A positive tilt looks below the horizon: at 30 degrees the z part is -0.5.
    a.forward = {std::cos(t) * std::cos(h), std::cos(t) * std::sin(h), -std::sin(t)};
    // Level right-hand side of the heading, seen from above.
    a.right = {std::sin(h), -std::cos(h), 0};
    a.down = cross(a.forward, a.right);
    // Roll turns the picture about the optical axis after the tilt is set, so the camera still
    // looks at the same spot.
    const double roll = c.roll_deg * kDegree;
    a.right = rotate(a.right, a.forward, roll);
    a.down = rotate(a.down, a.forward, roll);
    m.axes = a;

    LinkSetup &s = in.setup;
    s.image_width = kFixedWidth;
    s.image_height = kFixedHeight;
    s.zoom_table = sim_zoom_table();
    s.config = defaults(s.image_width, s.image_height);
    s.config.camera_kind = 0;
    s.config.zoom_mode = 1;
    s.config.custom_optics = 1;
    s.config.video_width = kFixedWidth;
    s.config.video_height = kFixedHeight;
    if (c.lens_correction) {
        // The correction's sphere, R reference pixels after dividing the
        // offsets by S/1024, is R * S/1024 * width/1280 master pixels.
        s.config.lens_kind = 3;
        s.config.lens_radius = kCorrectionRadius;
        s.config.lens_scale = kCorrectionScale;
        // 1000 * 1250 / 1024 * 1.5 is about 1831 master pixels.
        m.pinhole.sphere = kCorrectionRadius * (kCorrectionScale / 1024.0) * (kFixedWidth / 1280.0);
        m.pinhole.cx = kFixedWidth / 2;
        m.pinhole.cy = kFixedHeight / 2;
        // A sphere above 0 makes project and ray skip the focal length, so focal_px has no effect
        // with lens correction.
        m.pinhole.focal = 0;
    } else {
        s.config.lens_kind = 0;
        s.config.lens_radius = -1;
        s.config.lens_scale = -1;
        m.pinhole.focal = c.focal_px;
        m.pinhole.cx = kFixedWidth / 2.0;
        m.pinhole.cy = kFixedHeight / 2.0;
    }
    in.dome = make_dome(m.position, dome_offset, dome_pan_zero_deg);
    return in;
}

Installation draw_installation(const Scenario &s, Rng &rng) {
    // Always the same number of draws, whatever the scenario, in this order.
    const double heading = rng.uniform(0, 360);
    const double lean = rng.uniform(0, 1);
    const double lean_heading = rng.uniform(0, 360);
    const double tilt = rng.uniform(20, 40);
    const double roll = rng.uniform(-1, 1);
    const double focal = rng.uniform(1000, 1400);
    const double centre_dx = rng.uniform(-15, 15), centre_dy = rng.uniform(-15, 15);
    const double offset_heading = rng.uniform(0, 360) * kDegree;
    const double pan_zero = rng.uniform(0, 360);
    const Vec3 offset{s.dome_offset * std::cos(offset_heading),
                      s.dome_offset * std::sin(offset_heading), s.dome_offset_up};
    Installation in;
    if (s.kind == MasterKind::fisheye) {
        FisheyeChoice c;
        c.heading_deg = heading;
        c.lean_deg = lean * s.fisheye_tilt_max;
        c.lean_heading_deg = lean_heading;
        in = fisheye_installation(s.mount_height, c, offset, pan_zero);
    } else {
        FixedChoice c;
        c.heading_deg = heading;
        c.tilt_deg = tilt;
        c.roll_deg = roll * s.fixed_roll_max;
        c.focal_px = focal;
        c.lens_correction = s.fixed_lens_correction && s.lens == LensFamily::own;
        in = fixed_installation(s.mount_height, c, offset, pan_zero);
        if (!c.lens_correction) {
            // A principal point a little off the centre, as real lenses have.
            in.master.pinhole.cx += centre_dx;
            in.master.pinhole.cy += centre_dy;
        }
    }
    in.setup.mount_height_m = s.mount_height_given ? s.mount_height : 0;
    if (s.dome_base_tilt_max_deg > 0) {
        // A stream of its own, apart from the lens's: the cameras stay put.
        uint64_t state = rng.fork_seed() ^ 0x74696c7462617365ULL;  // "tiltbase"
        Rng tilt_rng(splitmix64(&state));
        in.dome.base_tilt_deg =
            tilt_rng.uniform(s.dome_base_tilt_min_deg, s.dome_base_tilt_max_deg);
        in.dome.base_tilt_heading_deg = tilt_rng.uniform(0, 360);
    }
    if (s.lens != LensFamily::own) {
        // A stream of its own: the cameras' places and the installer's
        // clicks are drawn as for the library's own lens.
        Rng lens_rng(rng.fork_seed());
        draw_real_lens(s, &in, lens_rng);
    }
    return in;
}

}  // namespace fptz_sim
