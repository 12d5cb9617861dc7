/*
 * Simulates the box a detector would draw around a person, vehicle or object standing on the
 * ground. A shape is drawn at random, its surface is sampled as world points, and the extremes of
 * their projections form the tight box. That box is then widened, jittered, rounded to pixels
 * inside the picture and converted to norm units. The sampling has to be dense enough for the
 * extremes, since nothing is interpolated between samples.
 */
#include "sim_target_shape.h"

#include <algorithm>
#include <cmath>

#include "sim_trial.h"

namespace fptz_sim {

namespace {

// Samples along each edge and around each ring: a fisheye bends straight
// edges, so corners alone do not give the extent.
constexpr double kEdgeStep = 0.02;  // metres
constexpr int kRingSteps = 96;
constexpr int kRingLevels = 9;

// Turns the shape's own axes by the heading about the vertical through the foot, then lifts the
// point by `up`.
Vec3 on_ground(const StandingShape &s, double along, double across, double up) {
    const double c = std::cos(s.heading_rad), n = std::sin(s.heading_rad);
    return {s.foot.x + along * c - across * n, s.foot.y + along * n + across * c, s.foot.z + up};
}

// Rounds to the nearest pixel and clamps to 0 through size - 1, so a box pushed past the border
// ends on the border pixel.
int32_t edge_pixel(double p, int32_t size) {
    const long q = std::lround(p);
    return static_cast<int32_t>(std::min<long>(std::max<long>(q, 0), size - 1));
}

}  // namespace

std::vector<Vec3> StandingShape::surface() const {
    std::vector<Vec3> out;
    const double hl = 0.5 * length, hw = 0.5 * width;
    if (round) {
        // Rings up the side: the rims and the side's outline.
        for (int k = 0; k < kRingLevels; ++k) {
            // Nine levels make eight gaps, so k = 0 is the bottom rim and k = 8 is exactly the top
            // one.
            const double up = height * k / (kRingLevels - 1);
            for (int i = 0; i < kRingSteps; ++i) {
                const double a = 2 * kPi * i / kRingSteps;
                out.push_back(on_ground(*this, hl * std::cos(a), hw * std::sin(a), up));
            }
        }
        return out;
    }
    // A box's picture is bounded by the pictures of its edges (the outline
    // of a solid with flat faces is made of edges, through any lens).
    const auto steps = [](double extent) {
        // Rounding up keeps samples at most kEdgeStep apart: a 1.81 m edge gets 91 steps. The
        // floor of 8 keeps the step count, a divisor below, above zero even for a height of 0.
        return std::max(8, static_cast<int>(std::ceil(extent / kEdgeStep)));
    };
    const int na = steps(length), nb = steps(width), nc = steps(height);
    // The four sign pairs times three directions give the box's twelve edges. Corners come up
    // three times, which does not change a minimum or maximum.
    for (double p : {-1.0, 1.0}) {
        for (double q : {-1.0, 1.0}) {
            for (int i = 0; i <= na; ++i)
                out.push_back(
                    on_ground(*this, hl * (-1 + 2.0 * i / na), p * hw, height * 0.5 * (1 + q)));
            for (int i = 0; i <= nb; ++i)
                out.push_back(
                    on_ground(*this, p * hl, hw * (-1 + 2.0 * i / nb), height * 0.5 * (1 + q)));
            for (int i = 0; i <= nc; ++i)
                out.push_back(on_ground(*this, p * hl, q * hw, height * i / nc));
        }
    }
    return out;
}

StandingShape draw_standing_shape(Vec3 foot, Rng &rng) {
    const double pick = rng.uniform();
    const double heading = rng.uniform(0, 2 * kPi);
    // All the draws are made before the kind is looked at, so each shape moves the generator by
    // the same amount whichever kind it turns out to be.
    const double a = rng.uniform(), b = rng.uniform(), c = rng.uniform();
    StandingShape s;
    s.foot = foot;
    s.heading_rad = heading;
    // Half the shapes are persons, a quarter vehicles and a quarter objects.
    if (pick < 0.5) {
        s.kind = StandingKind::person;
        s.round = true;
        s.height = 1.5 + 0.4 * a;
        s.length = 0.40 + 0.15 * b;  // across the shoulders
        s.width = 0.22 + 0.10 * c;   // chest to back
    } else if (pick < 0.75) {
        s.kind = StandingKind::vehicle;
        s.round = false;
        s.length = 4.2 + 0.7 * a;
        s.width = 1.7 + 0.2 * b;
        s.height = 1.4 + 0.2 * c;
    } else {
        s.kind = StandingKind::object;
        s.round = false;
        // Runs from 0 up to 1.8 m, so an object can be almost flat on the ground.
        s.height = 1.8 * a;
        s.length = 0.3 + 0.9 * b;
        s.width = 0.3 + 0.9 * c;
    }
    return s;
}

bool tight_box(const MasterCamera &m, const StandingShape &shape, PixelBox *box) {
    bool first = true;
    for (const Vec3 &p : shape.surface()) {
        double u = 0, v = 0;
        // One unseen sample rejects the whole shape, so no box is made for a partly visible
        // target. By then `box` may hold a partial extent, so callers must not use it after false.
        if (!m.project(p, &u, &v)) return false;
        if (first) {
            *box = {u, v, u, v};
            first = false;
            continue;
        }
        box->left = std::min(box->left, u);
        box->right = std::max(box->right, u);
        box->top = std::min(box->top, v);
        box->bottom = std::max(box->bottom, v);
    }
    return !first;
}

qzfptz::Rect detector_rect(const MasterCamera &m, const PixelBox &tight, double margin_px,
                           double jitter_px, Rng &rng) {
    // The margin pushes each side outward and each gets its own jitter. The four Gaussians are
    // drawn even when jitter_px is 0, so the setting does not shift later draws.
    const double l = tight.left - margin_px + jitter_px * rng.gaussian();
    const double t = tight.top - margin_px + jitter_px * rng.gaussian();
    const double r = tight.right + margin_px + jitter_px * rng.gaussian();
    const double b = tight.bottom + margin_px + jitter_px * rng.gaussian();
    int32_t left = edge_pixel(l, m.width), right = edge_pixel(r, m.width);
    int32_t top = edge_pixel(t, m.height), bottom = edge_pixel(b, m.height);
    // Jitter can turn a narrow box inside out: sides at 100 and 102 may become 103 and 101, and
    // the swap restores left <= right.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    qzfptz::Rect rect;
    rect.left = static_cast<int16_t>(pixel_to_norm(left, m.width));
    rect.right = static_cast<int16_t>(pixel_to_norm(right, m.width));
    rect.top = static_cast<int16_t>(pixel_to_norm(top, m.height));
    rect.bottom = static_cast<int16_t>(pixel_to_norm(bottom, m.height));
    return rect;
}

}  // namespace fptz_sim
