#include "installation.h"

#include <stdexcept>
#include <utility>

namespace fptz_tool {

namespace {

qzfptz::Instance make_instance(int32_t w, int32_t h, const std::vector<int32_t> &zooms) {
    auto made = qzfptz::Instance::create(w, h, zooms);
    if (!made) throw std::runtime_error("the library refused to set up an instance");
    return std::move(made.value);
}

}  // namespace

QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table) {
    return make_instance(image_width, image_height, zoom_table).config();
}

Installation::Installation(int32_t image_width, int32_t image_height,
                           const std::vector<int32_t> &zoom_table, const QZFPTZ_CONFIG &config)
    : dome_(make_instance(image_width, image_height, zoom_table)),
      width_(image_width),
      height_(image_height) {
    dome_.configure(config);
    effective_ = dome_.config();
}

qzfptz::Result<Block> Installation::calibrate(const std::vector<Pair> &pairs) {
    std::vector<qzfptz::PointPair> points;
    points.reserve(pairs.size());
    for (const Pair &p : pairs) points.push_back({{p.x, p.y}, {p.pan, p.tilt}});
    return dome_.calibrate(points, width_, height_);
}

LocateOutcome Installation::locate(const Block &block, const qzfptz::Rect &rect) {
    return dome_.locate(block, rect, width_, height_);
}

LocateOutcome Installation::locate_point(const Block &block, int32_t x, int32_t y) {
    return locate(block, {static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)});
}

}  // namespace fptz_tool
