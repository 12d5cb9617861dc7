// The C++ wrapper in a host: calibrate a fixed master camera from point
// pairs, store the block as bytes, and steer the dome from a fresh instance.
#include <cstdio>
#include <vector>

#include "qzfptz.hpp"

namespace {

const std::vector<int32_t> kZooms = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};

qzfptz::Instance fixed_camera() {
    auto made = qzfptz::Instance::create(1920, 1080, kZooms);
    if (!made) return {};
    qzfptz::Config cfg = made.value.config();
    cfg.camera_kind = 0;  // fixed master, 1920 x 1080 video preset
    cfg.custom_optics = 0;
    cfg.lens_kind = 0;  // no lens correction
    made.value.configure(cfg);
    return std::move(made.value);
}

}  // namespace

int main() {
    // Pairs an installer clicked: master point (norm units), dome pan/tilt.
    const std::vector<qzfptz::PointPair> pairs = {
        {{700, 900}, {5, 134}},      {{2500, 900}, {3479, 143}},  {{4300, 900}, {3341, 146}},
        {{6100, 900}, {3205, 143}},  {{7900, 900}, {3079, 131}},  {{700, 4300}, {35, 266}},
        {{2500, 4300}, {3497, 286}}, {{4300, 4300}, {3339, 295}}, {{6100, 4300}, {3185, 285}},
        {{7900, 4300}, {3049, 258}}, {{700, 7700}, {74, 394}},    {{2500, 7700}, {3519, 428}},
        {{4300, 7700}, {3338, 440}}, {{6100, 7700}, {3159, 425}}, {{7900, 7700}, {3007, 386}},
    };
    std::vector<unsigned char> stored;
    {
        qzfptz::Instance cam = fixed_camera();
        const auto block = cam.calibrate(pairs, 1920, 1080);
        if (!block) {
            std::printf("calibration failed: %d\n", static_cast<int>(block.status));
            return 1;
        }
        const auto m = *block.value.fixed();
        std::printf("block: focal %d %d centre %d %d pan offset %d tilt offset %d\n", m.focal_x,
                    m.focal_y, m.center_x, m.center_y, m.pan_offset, m.tilt_offset);
        stored = block.value.to_bytes();  // what the host keeps
    }
    qzfptz::Instance later = fixed_camera();
    const auto block = qzfptz::Block::from_bytes(stored);
    for (const qzfptz::Rect target :
         {qzfptz::Rect{3700, 3700, 4500, 4500}, qzfptz::Rect{100, 100, 900, 600}}) {
        const auto aim = later.locate(*block, target, 1920, 1080);
        std::printf("target (%d,%d)-(%d,%d): pan %d tilt %d zoom %d\n", target.left, target.top,
                    target.right, target.bottom, aim.value.pan, aim.value.tilt, aim.value.zoom);
    }
    return 0;
}
