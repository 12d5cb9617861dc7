// One library instance set up as a host sets it up, through the shipped C++
// wrapper (qzfptz.hpp) and so through the public exports only.
#ifndef FPTZ_TOOL_INSTALLATION_H
#define FPTZ_TOOL_INSTALLATION_H

#include <cstdint>
#include <vector>

#include "pairs.h"
#include "qzfptz.hpp"

namespace fptz_tool {

using qzfptz::Block;
using LocateOutcome = qzfptz::Result<qzfptz::Aim>;

// The library's return code behind a wrapper status (1, -10282, -10283).
inline int32_t status_code(qzfptz::Status s) {
    return static_cast<int32_t>(s);
}

// What QZFPTZ_get_config reports right after QZFPTZ_init.
QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table);

// A configured instance and the picture size every request converts with.
class Installation {
public:
    Installation(int32_t image_width, int32_t image_height, const std::vector<int32_t> &zoom_table,
                 const QZFPTZ_CONFIG &config);

    // The configuration as the library holds it (presets applied, lens
    // centre and radius in pixels).
    const QZFPTZ_CONFIG &effective() const { return effective_; }
    bool fisheye() const { return effective_.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
    int32_t image_width() const { return width_; }
    int32_t image_height() const { return height_; }

    // QZFPTZ_Cali; the wrapper hands the library copies of the pairs.
    qzfptz::Result<Block> calibrate(const std::vector<Pair> &pairs);
    LocateOutcome locate(const Block &block, const qzfptz::Rect &rect);
    // The rectangle (x, y)-(x + 1, y + 1): its centre is the pair's own pixel.
    LocateOutcome locate_point(const Block &block, int32_t x, int32_t y);

private:
    qzfptz::Instance dome_;
    int32_t width_;
    int32_t height_;
    QZFPTZ_CONFIG effective_{};
};

}  // namespace fptz_tool

#endif
