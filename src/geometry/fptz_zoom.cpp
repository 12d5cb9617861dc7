#include "geometry/fptz_zoom.h"

#include <cmath>

#include "common/fptz_numeric.h"
#include "geometry/fptz_constants.h"

namespace {

int64_t distance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

int32_t clamp_degrees(int32_t t) {
    if (t > 88) return 88;
    if (t <= 0) return 1;
    return t;
}

// The complement of each tilt clamp_degrees gives, in radians held in single
// precision: the same operations on the same doubles as at run time, done
// once by the compiler, which takes them off the chain that waits for the
// target's tilt.
struct ComplementAngles {
    float radians[89];
};

constexpr ComplementAngles complement_angles() {
    ComplementAngles a{};
    for (int32_t degrees = 0; degrees <= 88; ++degrees) {
        a.radians[degrees] = static_cast<float>((90 - degrees) * FPTZ_PI / 180);
    }
    return a;
}

constexpr ComplementAngles kComplementAngles = complement_angles();

// Sine of a tilt in whole degrees (1 to 88) as the cosine of its complement.
double sine_of_tilt(int32_t degrees) {
    return std::cos(static_cast<double>(kComplementAngles.radians[degrees]));
}

int32_t span_of(int64_t a, int64_t b) {
    return static_cast<int32_t>(distance(a, b));
}

// Ten times the smaller ratio of field of view to span. A span of zero sets
// no limit in its direction; with both zero the target cannot be measured.
int32_t zoom_from_spans(int32_t pan_span, int32_t tilt_span, int32_t fov_h, int32_t fov_v) {
    if (pan_span > 1800) pan_span = 3600 - pan_span;
    if (pan_span <= 0 && tilt_span <= 0) return FPTZ_ZOOM_UNMEASURED;
    int64_t best = INT64_MAX;
    if (pan_span > 0) best = static_cast<int64_t>(fov_h) * 100 / pan_span;
    if (tilt_span > 0) {
        const int64_t v = static_cast<int64_t>(fov_v) * 100 / tilt_span;
        if (v < best) best = v;
    }
    return fptz::saturate_int32(best / 10);
}

// The corners of a rectangle, in the order fptz_rect_corners gives them.
enum { TL, TR, BL, BR };

}  // namespace

int32_t fptz_nearest_zoom(const int32_t *table, int32_t wanted, int32_t count) {
    if (table == nullptr || count < 1) return -1;
    int32_t best = 0;
    int64_t best_distance = distance(wanted, table[0]);
    for (int32_t i = 1; i < count; ++i) {
        const int64_t d = distance(wanted, table[i]);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return table[best] < 10 ? 10 : table[best];
}

int32_t fptz_zoom_from_tilt(int32_t reference_zoom, int32_t reference_tilt, int32_t tilt,
                            const int32_t *table, int32_t count) {
    const double kr = sine_of_tilt(clamp_degrees(reference_tilt));
    const double kt = sine_of_tilt(clamp_degrees(tilt));
    int32_t z = fptz::trunc_to_int32((kr * reference_zoom) / kt);
    if (z < 10) z = 10;
    if (z > 200) z = 200;

    int64_t best_distance = 1024;
    int32_t result = -1;
    if (table == nullptr) return result;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t d = distance(table[i], z);
        if (d < best_distance) {
            best_distance = d;
            result = table[i];
        }
    }
    return result;
}

int32_t fptz_zoom_from_fisheye_corners(const double *pan, const double *tilt, int32_t fov_h,
                                       int32_t fov_v) {
    // The four edges.
    const int pairs[4][2] = {{TL, TR}, {BL, BR}, {TR, BR}, {TL, BL}};
    int32_t pan_span = 0;
    int32_t tilt_span = 0;
    for (const auto &p : pairs) {
        const int32_t dp = span_of(fptz::trunc_to_int32(pan[p[0]] - pan[p[1]]), 0);
        const int32_t dt = span_of(fptz::trunc_to_int32(tilt[p[0]] - tilt[p[1]]), 0);
        if (dp > pan_span) pan_span = dp;
        if (dt > tilt_span) tilt_span = dt;
    }
    return zoom_from_spans(pan_span, tilt_span, fov_h, fov_v);
}

int32_t fptz_zoom_from_fixed_corners(const int32_t *angles, int32_t fov_h, int32_t fov_v) {
    // The two diagonals and the two vertical edges.
    const int pairs[4][2] = {{TL, BR}, {TR, BL}, {TL, BL}, {TR, BR}};
    int32_t pan_span = 0;
    int32_t tilt_span = 0;
    for (const auto &p : pairs) {
        const int32_t dp = span_of(angles[2 * p[0]], angles[2 * p[1]]);
        const int32_t dt = span_of(angles[2 * p[0] + 1], angles[2 * p[1] + 1]);
        if (dp > pan_span) pan_span = dp;
        if (dt > tilt_span) tilt_span = dt;
    }
    return zoom_from_spans(pan_span, tilt_span, fov_h, fov_v);
}

void fptz_rect_corners(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t *xy) {
    const int32_t corners[8] = {left, top, right, top, left, bottom, right, bottom};
    for (int i = 0; i < 8; ++i) xy[i] = corners[i];
}

int32_t fptz_zoom_from_extent_fisheye(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      int32_t cx, int32_t cy, int32_t radius, int32_t c2,
                                      int32_t c1, int32_t c0, const FPTZ_FISHEYE_CALIB *block,
                                      int32_t fov_h, int32_t fov_v) {
    int32_t xy[8];
    double pan[4], tilt[4];
    fptz_rect_corners(left, top, right, bottom, xy);
    fptz_fisheye_points_to_dome(4, xy, cx, cy, radius, c2, c1, c0, block, pan, tilt);
    return fptz_zoom_from_fisheye_corners(pan, tilt, fov_h, fov_v);
}

int32_t fptz_zoom_from_extent_fixed(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const FPTZ_FIXED_CALIB *block, int32_t fov_h, int32_t fov_v) {
    int32_t xy[8];
    int32_t angles[8];
    fptz_rect_corners(left, top, right, bottom, xy);
    fptz_fixed_points_to_dome(block, 4, xy, angles);
    return fptz_zoom_from_fixed_corners(angles, fov_h, fov_v);
}
