/*
 * Asks the public locate entry point to aim at a world point and scores the answer as the angle
 * between two dome directions, one from the synthetic scene and one from the returned pan and
 * tilt. The same scene supplies random ground points to aim at, and a set of such errors can be
 * condensed into a median and a 95th percentile.
 */
#include "support/host.h"

#include <algorithm>
#include <cmath>

namespace ext_test {

double Host::locate_error(const QZFPTZ_EXT_BLOCK &block, Vec3 target, double half_px,
                          double target_height, int32_t *zoom) {
    double x = 0, y = 0;
    Vec3 seen = target;
    if (target_height > 0) {
        // The rectangle covers the person from the feet to the head.
        seen = Vec3{target.x, target.y, target_height / 2};
    }
    if (!project(inst_, seen, &x, &y)) return -1;
    QZFPTZ_EXT_LOCATE_PARAM p = sized<QZFPTZ_EXT_LOCATE_PARAM>();
    p.block = block.bytes;
    p.block_size = block.size;
    double left = x - half_px, right = x + half_px, top = y - half_px, bottom = y + half_px;
    if (target_height > 0) {
        double fx = 0, fy = 0, hx = 0, hy = 0;
        project(inst_, target, &fx, &fy);
        project(inst_, Vec3{target.x, target.y, target_height}, &hx, &hy);
        left = std::min(fx, hx) - half_px;
        right = std::max(fx, hx) + half_px;
        top = std::min(fy, hy) - half_px;
        bottom = std::max(fy, hy) + half_px;
    }
    p.left = static_cast<int16_t>(to_norm(left, inst_.width));
    p.right = static_cast<int16_t>(to_norm(right, inst_.width));
    p.top = static_cast<int16_t>(to_norm(top, inst_.height));
    p.bottom = static_cast<int16_t>(to_norm(bottom, inst_.height));
    p.image_width = inst_.width;
    p.image_height = inst_.height;
    p.target_height_m = target_height;
    QZFPTZ_LOCATE_RESULT r{};
    if (QZFPTZ_EXT_Locate(memory(), &p, &r) != QZFPTZ_EXT_OK) return -1;
    if (zoom != nullptr) *zoom = r.zoom;
    double truth[3], got[3];
    // The truth is the direction to seen, not to target: with a target_height of 1.7 the aim is
    // judged at z = 0.85, while the rectangle runs from feet to head.
    dome_truth(inst_, seen, truth);
    reading_ray(r.pan, r.tilt, got);
    return angle_between_deg(truth, got);
}

Spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, 0};
    // Both are picked from the sorted values without interpolation: of 20 values the median is
    // index 10 and p95 index 18, since 0.95 * 19 = 18.05 is cut down.
    return {v[v.size() / 2], v[static_cast<size_t>(0.95 * static_cast<double>(v.size() - 1))]};
}

std::vector<Vec3> ground_targets(const Installation &inst, int32_t count, Rng &rng) {
    std::vector<Vec3> out;
    // A draw that misses the ground or does not project back is repeated, so the loop ends only
    // once count points have passed both tests.
    while (static_cast<int32_t>(out.size()) < count) {
        Vec3 g{};
        double a = 0, b = 0, x = 0, y = 0;
        random_picture_position(inst, rng, &a, &b);
        if (ground_point(inst, a, b, &g) && project(inst, g, &x, &y)) out.push_back(g);
    }
    return out;
}

}  // namespace ext_test
