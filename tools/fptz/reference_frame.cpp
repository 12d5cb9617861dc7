/*
 * Rebuilds the fixed-camera model's inputs from raw pairs in integer arithmetic. fixed_frame
 * gathers the sizes and lens settings once; fixed_model_input then takes each point from norm
 * units to request pixels and through to_reference, mirrors its pan, and unwraps the pans last,
 * since that step needs the spread of the whole set.
 */
#include "reference_frame.h"

#include <cmath>

namespace fptz_tool {

namespace {

// Rounds toward minus infinity as an arithmetic shift by 10 does, where plain division would go
// toward zero: -1 gives -1, not 0.
int64_t floor_div_1024(int64_t v) {
    return v >= 0 ? v / 1024 : -((-v + 1023) / 1024);
}

// ((m * R * 1024) / w + half * 1024 + 512) >> 10 without overflow.
int32_t corrected_coordinate(int64_t m, int64_t r, int64_t w, int64_t half) {
    // Splitting the quotient keeps the factor 1024 off the large product. For m 100, r 1000, w
    // 900, half 640: k is 111, rem 100, small 655985, so the result is 111 + 640 = 751.
    const int64_t p = m * r;
    const int64_t k = p / w;
    const int64_t rem = p % w;
    const int64_t small = (rem * 1024) / w + half * 1024 + 512;
    return saturate_int32(k + floor_div_1024(small));
}

}  // namespace

FixedFrame fixed_frame(const QZFPTZ_CONFIG &effective, int32_t call_width, int32_t call_height) {
    FixedFrame f;
    f.call_width = call_width;
    f.call_height = call_height;
    f.image_width = effective.image_width;
    f.image_height = effective.image_height;
    // A 1920 by 1080 video gives 720.
    f.ref_height = effective.video_width == 0
                       ? 0
                       : saturate_int32(static_cast<int64_t>(effective.video_height) * 1280 /
                                        effective.video_width);
    f.corrected =
        effective.lens_radius != -1 && effective.lens_scale != -1 && effective.lens_kind != 0;
    f.lens_scale = effective.lens_scale;
    f.lens_radius = effective.lens_radius;
    return f;
}

void to_reference(const FixedFrame &f, int32_t px, int32_t py, int32_t *rx, int32_t *ry) {
    if (!f.corrected) {
        *rx = saturate_int32(static_cast<int64_t>(px) * f.ref_width / f.image_width);
        *ry = saturate_int32(static_cast<int64_t>(py) * f.ref_height / f.image_height);
        return;
    }
    // Pre-scale the offset from the centre, then move it from the lens
    // sphere's orthographic picture to a perspective one of focal R.
    const int64_t mx =
        mul_div_wide(((static_cast<int64_t>(px) - f.image_width / 2) * 1024) / f.lens_scale,
                     f.ref_width, f.image_width);
    const int64_t my =
        mul_div_wide(((static_cast<int64_t>(py) - f.image_height / 2) * 1024) / f.lens_scale,
                     f.ref_height, f.image_height);
    const int64_t r = f.lens_radius;
    const int64_t r_abs = r < 0 ? -r : r;
    // Outside the box |offset| <= |r| the point is outside the sphere; inside
    // it every square fits int64.
    const bool inside_box = (mx < 0 ? -mx : mx) <= r_abs && (my < 0 ? -my : my) <= r_abs;
    const int64_t q = inside_box ? r * r - my * my - mx * mx : 0;
    if (q <= 0) {
        *rx = px;
        *ry = py;
        return;
    }
    // q is at least 1 here, so w is at least 1 and can divide.
    const int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
    *rx = corrected_coordinate(mx, r, w, f.ref_width / 2);
    *ry = corrected_coordinate(my, r, w, f.ref_height / 2);
}

void unwrap_pans(std::vector<int32_t> *pans) {
    int64_t hi = 0;
    int64_t lo = 20000;
    for (int32_t p : *pans) {
        if (p > hi) hi = p;
        if (p < lo) lo = p;
    }
    // A spread over half a turn is taken as the seam: 3590 and 10 become -10 and 10. An empty list
    // leaves the spread negative and returns here.
    if (hi - lo <= 1800) return;
    for (int32_t &p : *pans) {
        if (p > 1800) p -= 3600;
    }
}

FixedModelInput fixed_model_input(const FixedFrame &frame, const std::vector<RawPair> &pairs) {
    FixedModelInput in;
    in.ref_width = frame.ref_width;
    in.ref_height = frame.ref_height;
    for (const RawPair &p : pairs) {
        int32_t rx = 0, ry = 0;
        to_reference(frame, norm_to_pixels(p.x, frame.call_width),
                     norm_to_pixels(p.y, frame.call_height), &rx, &ry);
        in.x.push_back(rx);
        in.y.push_back(ry);
        // The model's pan runs against the dome's.
        in.pan.push_back(saturate_int32(int64_t{3600} - p.pan));
        in.tilt.push_back(p.tilt);
    }
    unwrap_pans(&in.pan);
    return in;
}

}  // namespace fptz_tool
