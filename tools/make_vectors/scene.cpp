/*
 * Turns an installation into test requests and synthetic calibration clicks. base_case copies the
 * installation into a case, locate_case adds a block and a rectangle, and settle runs the case and
 * stores the answer. make_pairs uses the same path: it picks master points, has the library locate
 * each with the true block, then disturbs the angles. Clicks therefore agree with the library's
 * own model up to the noise and outliers added here. A failed run ends the program, so no partial
 * case reaches a plan.
 */
#include "scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace make_vectors {

namespace {

int32_t clamp16(int64_t v) {
    if (v < INT16_MIN) return INT16_MIN;
    if (v > INT16_MAX) return INT16_MAX;
    return static_cast<int32_t>(v);
}

// The % operator keeps the sign of its left side, hence the added turn: -5 gives -5, then 3595,
// while 3605 gives 5.
int32_t wrap_pan(int32_t pan) {
    return ((pan % 3600) + 3600) % 3600;
}

// The dome's angles on master point (nx, ny) by the true block.
void forward(Host &host, const Installation &s, int32_t nx, int32_t ny, int32_t *pan,
             int32_t *tilt) {
    // A rectangle of zero size asks for the angles of a single point.
    const int32_t rect[4] = {nx, ny, nx, ny};
    Case c = locate_case("forward", s, s.truth, rect);
    settle(host, c);
    // settle accepts a refusal as a valid answer, but here there would be no angles to build a
    // pair from, so generation ends.
    if (c.expect.rc != 1) {
        std::fprintf(stderr, "make_vectors: the forward model refused an installation\n");
        std::exit(1);
    }
    *pan = c.expect.pan;
    *tilt = c.expect.tilt;
}

void master_point(Prng &rng, const Installation &s, int32_t i, int32_t count, int32_t *nx,
                  int32_t *ny) {
    const QZFPTZ_CONFIG &c = s.config;
    if (!s.fisheye()) {
        // The choice is made anew for each point, so a large set mixes grid points with scattered
        // ones.
        if (count >= 9 && rng.percent(60)) {
            // A jittered grid, as a person would pick points row by row.
            const int32_t side = static_cast<int32_t>(std::sqrt(static_cast<double>(count))) + 1;
            // The + 1 in side makes side * side exceed count, so each index has its own cell. For
            // 9 points side is 4 and cell 1950; index 5 lies in column 1, row 1, and both its
            // coordinates fall in 2150..4099.
            const int32_t cell = 7800 / side;
            *nx = 200 + (i % side) * cell + rng.range(0, cell - 1);
            *ny = 200 + (i / side % side) * cell + rng.range(0, cell - 1);
        } else {
            *nx = rng.range(150, 8042);
            *ny = rng.range(150, 8042);
        }
        return;
    }
    if (i == 0 && rng.percent(25)) {
        // The lens centre: the elevation is c0 / 100 there.
        *nx = c.fisheye_cx;
        *ny = c.fisheye_cy;
        return;
    }
    // Inside the lens circle (a few just outside), in pixels first.
    const double w = c.image_width, h = c.image_height;
    // Norm units run to 8192 along both axes whatever the picture's shape, so a circle in pixels
    // is an ellipse in norm units. At 1920x1080 a radius of 4096 is 540 pixels, which is 2304 norm
    // units across but 4096 down.
    const double cx = c.fisheye_cx * w / 8192, cy = c.fisheye_cy * h / 8192;
    const double radius = c.fisheye_radius * h / 8192;
    const double reach = rng.percent(3) ? 1.05 : 0.97;
    // The square root spreads points evenly over the area; without it they would crowd around the
    // centre.
    const double r = radius * reach * std::sqrt(rng.unit());
    const double a = 2 * 3.14159265358979323846 * rng.unit();
    *nx = static_cast<int32_t>((cx + r * std::cos(a)) * 8192 / w);
    *ny = static_cast<int32_t>((cy + r * std::sin(a)) * 8192 / h);
}

}  // namespace

Case base_case(char kind, const std::string &id, const Installation &s) {
    Case c;
    c.kind = kind;
    c.id = id;
    c.init_width = s.init_width;
    c.init_height = s.init_height;
    c.zoom_count = static_cast<int32_t>(s.zoom.size());
    c.zoom_table = s.zoom;
    // A raw copy, so that the variants can address the configuration as int32 words by position.
    // The ConfigWord positions must follow the layout of QZFPTZ_CONFIG.
    std::memcpy(c.config, &s.config, sizeof c.config);
    c.image[0] = s.config.image_width;
    c.image[1] = s.config.image_height;
    return c;
}

Case locate_case(const std::string &id, const Installation &s,
                 const std::vector<unsigned char> &block, const int32_t rect[4]) {
    Case c = base_case('L', id, s);
    c.block = block;
    c.block_size = static_cast<int32_t>(block.size());
    for (int i = 0; i < 4; ++i) c.rect[i] = rect[i];
    return c;
}

// Call this after the last change to a case, since the answer belongs to the request as it is now.
// A refusal by the library is recorded like any other answer; only a failed run exits.
void settle(Host &host, Case &c) {
    std::string problem;
    qzfptz_vectors::Outcome got;
    if (!host.run(c, 0, &got, &problem)) {
        std::fprintf(stderr, "make_vectors: case %s: %s\n", c.id.c_str(), problem.c_str());
        std::exit(1);
    }
    c.expect = got;
}

void random_rect(Prng &rng, int32_t rect[4]) {
    int64_t cx = rng.range(0, 8192);
    int64_t cy = rng.range(0, 8192);
    int64_t w = 0, h = 0;
    // Shares in percent: 35 points and tiny boxes, 30 medium, 15 large, 8 mostly inverted, 7
    // around centres that may lie off the picture, 5 built from limit values.
    const int32_t r = rng.range(0, 99);
    if (r < 35) {
        w = rng.range(0, 6);
        h = rng.range(0, 6);
    } else if (r < 65) {
        w = rng.range(10, 1500);
        h = rng.range(10, 1500);
    } else if (r < 80) {
        w = rng.range(1500, 8000);
        h = rng.range(1500, 8000);
    } else if (r < 88) {
        // Inverted: right of left or bottom above top.
        w = rng.range(-1500, 200);
        h = rng.range(-1500, 200);
    } else if (r < 95) {
        cx = rng.range(-3000, 11000);
        cy = rng.range(-3000, 11000);
        w = rng.range(0, 3000);
        h = rng.range(0, 3000);
    } else {
        static const int32_t kEdges[] = {INT16_MIN, INT16_MAX, 0, 8192, -1, 8191};
        // Corners are picked independently, so these rectangles can be empty or inverted too.
        for (int i = 0; i < 4; ++i) rect[i] = rng.pick(kEdges);
        return;
    }
    // Adding the full size to the first corner keeps odd sizes exact: cx 100 and w 5 give 98 and
    // 103.
    rect[0] = clamp16(cx - w / 2);
    rect[1] = clamp16(cy - h / 2);
    rect[2] = clamp16(cx - w / 2 + w);
    rect[3] = clamp16(cy - h / 2 + h);
}

Pairs make_pairs(Prng &rng, Host &host, const Installation &s, const Clicks &clicks) {
    Pairs p;
    for (int32_t i = 0; i < clicks.count; ++i) {
        int32_t nx = 0, ny = 0, pan = 0, tilt = 0;
        master_point(rng, s, i, clicks.count, &nx, &ny);
        forward(host, s, nx, ny, &pan, &tilt);
        pan += rng.range(-clicks.noise, clicks.noise);
        tilt += rng.range(-clicks.noise, clicks.noise);
        // 0 percent never yields an outlier and 100 always does, which the unrelated scenes rely
        // on.
        if (rng.percent(clicks.outlier_percent)) {
            // Half of the outliers get angles unconnected to the point; the others are shifted in
            // pan by 15 to 90 degrees either way.
            if (rng.percent(50)) {
                pan = rng.range(0, 3599);
                tilt = rng.range(-20, 900);
            } else {
                pan += rng.percent(50) ? rng.range(150, 900) : -rng.range(150, 900);
                tilt += rng.range(-200, 200);
            }
        }
        p.x.push_back(nx);
        p.y.push_back(ny);
        // Noise or a shift can carry the pan past the seam, as 3598 + 4 becomes 2. Tilt is not
        // wrapped and may be negative.
        p.pan.push_back(wrap_pan(pan));
        p.tilt.push_back(tilt);
    }
    return p;
}

}  // namespace make_vectors
