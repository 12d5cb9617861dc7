// One library instance as a host sets it up, through the public exports only.
#ifndef FPTZ_TOOL_INSTANCE_H
#define FPTZ_TOOL_INSTANCE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "pairs.h"
#include "qzfptz.h"

namespace fptz_tool {

using Block = std::vector<unsigned char>;

struct LocateOutcome {
    int32_t rc = 0;
    int32_t pan = 0;
    int32_t tilt = 0;
    int32_t zoom = -1;
};

// What QZFPTZ_get_config reports right after QZFPTZ_init.
QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table);

class Instance {
public:
    Instance(int32_t image_width, int32_t image_height, const std::vector<int32_t> &zoom_table,
             const QZFPTZ_CONFIG &config);
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    // The configuration as the library holds it (presets applied, lens
    // centre and radius in pixels).
    const QZFPTZ_CONFIG &effective() const { return effective_; }
    bool fisheye() const { return effective_.camera_kind == QZFPTZ_CAMERA_FISHEYE; }
    int32_t image_width() const { return width_; }
    int32_t image_height() const { return height_; }

    // QZFPTZ_Cali on copies of the pairs (the library rewrites the point
    // arrays in place). On success *block receives a copy of the block.
    int32_t calibrate(const std::vector<Pair> &pairs, Block *block);

    LocateOutcome locate(const Block &block, int16_t left, int16_t top, int16_t right,
                         int16_t bottom);
    // The rectangle (x, y)-(x + 1, y + 1): its centre is the pair's own pixel.
    LocateOutcome locate_point(const Block &block, int32_t x, int32_t y);

private:
    std::unique_ptr<unsigned char[]> memory_;
    int32_t width_;
    int32_t height_;
    QZFPTZ_CONFIG effective_{};
};

}  // namespace fptz_tool

#endif
