// Builds against an installed qzfptz through find_package and the C++ header.
#include <cstdio>

#include <qzfptz_ext.h>
#include <qzfptz.hpp>

int main() {
    auto made = qzfptz::Instance::create(1280, 720, {10, 50, 200});
    if (!made) return 1;
    qzfptz::Instance dome = std::move(made.value);
    qzfptz::Config cfg = dome.config();
    cfg.custom_optics = 0;  // presets: camera kind 3 is 1280 x 720 video
    cfg.camera_kind = 3;
    cfg.lens_kind = 0;  // no lens correction
    if (dome.configure(cfg) != qzfptz::Status::ok) return 1;
    const auto block = qzfptz::Block::from_fixed({10000, 10000, 640, 360, 0, 300});
    const auto aim = dome.locate(block, {4096, 4096, 4096, 4096}, 1280, 720);
    std::printf("c++ consumer: pan %d tilt %d zoom %d\n", aim.value.pan, aim.value.tilt,
                aim.value.zoom);
    // The extension refuses a core block as not its own.
    const int32_t ext =
        QZFPTZ_EXT_CheckBlock(block.data(), static_cast<int32_t>(block.size()), nullptr, nullptr);
    std::printf("c++ consumer: ext check of a core block %d\n", ext);
    if (ext != QZFPTZ_EXT_ERR_BLOCK_FOREIGN) return 1;
    return (aim.ok() && aim.value.pan == 3600 && aim.value.tilt == 299) ? 0 : 1;
}
