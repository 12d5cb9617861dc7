#include "reference_frame.h"

#include <cmath>

namespace fptz_tool {

namespace {

int64_t floor_div_1024(int64_t v) {
    return v >= 0 ? v / 1024 : -((-v + 1023) / 1024);
}

}  // namespace

FixedFrame fixed_frame(const QZFPTZ_CONFIG &effective, int32_t image_width, int32_t image_height) {
    FixedFrame f;
    f.image_width = image_width;
    f.image_height = image_height;
    f.ref_height = effective.video_width == 0
                       ? 0
                       : static_cast<int32_t>(static_cast<int64_t>(effective.video_height) * 1280 /
                                              effective.video_width);
    f.corrected =
        effective.lens_radius != -1 && effective.lens_scale != -1 && effective.lens_kind != 0;
    f.lens_scale = effective.lens_scale;
    f.lens_radius = effective.lens_radius;
    return f;
}

int32_t norm_to_pixels(int32_t v, int32_t size) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * size / 8192);
}

void to_reference(const FixedFrame &f, int32_t px, int32_t py, int32_t *rx, int32_t *ry) {
    if (!f.corrected) {
        *rx = static_cast<int32_t>(static_cast<int64_t>(px) * f.ref_width / f.image_width);
        *ry = static_cast<int32_t>(static_cast<int64_t>(py) * f.ref_height / f.image_height);
        return;
    }
    // Pre-scale the offset from the centre, then move it from the lens
    // sphere's orthographic picture to a perspective one of focal R.
    const int64_t mx = (static_cast<int64_t>(px) - f.image_width / 2) * 1024 / f.lens_scale *
                       f.ref_width / f.image_width;
    const int64_t my = (static_cast<int64_t>(py) - f.image_height / 2) * 1024 / f.lens_scale *
                       f.ref_height / f.image_height;
    const int64_t r = f.lens_radius;
    const int64_t q = r * r - my * my - mx * mx;
    if (q <= 0) {
        *rx = px;
        *ry = py;
        return;
    }
    const int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
    *rx = static_cast<int32_t>(floor_div_1024(mx * r * 1024 / w + (f.ref_width / 2) * 1024 + 512));
    *ry = static_cast<int32_t>(floor_div_1024(my * r * 1024 / w + (f.ref_height / 2) * 1024 + 512));
}

void unwrap_pans(std::vector<int32_t> *pans) {
    int32_t hi = 0;
    int32_t lo = 20000;
    for (int32_t p : *pans) {
        if (p > hi) hi = p;
        if (p < lo) lo = p;
    }
    if (hi - lo <= 1800) return;
    for (int32_t &p : *pans) {
        if (p > 1800) p -= 3600;
    }
}

FixedModelInput fixed_model_input(const FixedFrame &frame, const std::vector<Pair> &pairs) {
    FixedModelInput in;
    in.ref_width = frame.ref_width;
    in.ref_height = frame.ref_height;
    for (const Pair &p : pairs) {
        int32_t rx = 0, ry = 0;
        to_reference(frame, norm_to_pixels(p.x, frame.image_width),
                     norm_to_pixels(p.y, frame.image_height), &rx, &ry);
        in.x.push_back(rx);
        in.y.push_back(ry);
        in.pan.push_back(3600 - p.pan);  // the model's pan runs against the dome's
        in.tilt.push_back(p.tilt);
    }
    unwrap_pans(&in.pan);
    return in;
}

}  // namespace fptz_tool
