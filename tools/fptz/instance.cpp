/*
 * Drives the library's C functions directly on one zeroed buffer that the object owns. Setup runs
 * in a fixed order: size, init, set the configuration, read it back; calibrate and locate then
 * work on the same buffer. Setup failures throw, whereas calibrate and locate hand back the
 * library's code. QZFPTZ_exit is called before the buffer goes, both in library_defaults and in
 * the destructor.
 */
#include "instance.h"

#include <stdexcept>

namespace fptz_tool {

namespace {

// The struct borrows the storage of zooms, so the vector has to outlive every use of the struct.
QZFPTZ_INIT_PARAM init_param(int32_t w, int32_t h, const std::vector<int32_t> &zooms) {
    QZFPTZ_INIT_PARAM init{};
    init.image_width = w;
    init.image_height = h;
    init.zoom_table = zooms.data();
    init.zoom_count = static_cast<int32_t>(zooms.size());
    return init;
}

std::unique_ptr<unsigned char[]> new_memory(const QZFPTZ_INIT_PARAM &init) {
    const int32_t size = QZFPTZ_cal_mem_size(&init);
    if (size <= 0) throw std::runtime_error("QZFPTZ_cal_mem_size refused the zoom table");
    // Zeroed: QZFPTZ_init leaves two spare words as the memory held them.
    std::unique_ptr<unsigned char[]> memory(new unsigned char[static_cast<size_t>(size)]());
    // On this throw the unique_ptr frees the buffer.
    if (QZFPTZ_init(memory.get(), &init) <= 0) throw std::runtime_error("QZFPTZ_init failed");
    return memory;
}

}  // namespace

QZFPTZ_CONFIG library_defaults(int32_t image_width, int32_t image_height,
                               const std::vector<int32_t> &zoom_table) {
    const QZFPTZ_INIT_PARAM init = init_param(image_width, image_height, zoom_table);
    std::unique_ptr<unsigned char[]> memory = new_memory(init);
    QZFPTZ_CONFIG config{};
    // Read before any QZFPTZ_set_config, so these are the values that init alone puts in place.
    QZFPTZ_get_config(memory.get(), &config);
    QZFPTZ_exit();
    return config;
}

Instance::Instance(int32_t image_width, int32_t image_height,
                   const std::vector<int32_t> &zoom_table, const QZFPTZ_CONFIG &config)
    : width_(image_width), height_(image_height) {
    memory_ = new_memory(init_param(image_width, image_height, zoom_table));
    // A copy goes to the library, so the caller's configuration cannot be changed through the
    // pointer.
    QZFPTZ_CONFIG copy = config;
    QZFPTZ_set_config(memory_.get(), &copy);
    QZFPTZ_get_config(memory_.get(), &effective_);
}

Instance::~Instance() {
    // Members are destroyed after this body, so memory_ still exists during the call.
    QZFPTZ_exit();
}

int32_t Instance::calibrate(const std::vector<Pair> &pairs, Block *block) {
    // Built anew on each call, so the same pairs can be fitted again with their original values.
    std::vector<int32_t> x, y, pan, tilt;
    for (const Pair &p : pairs) {
        x.push_back(p.x);
        y.push_back(p.y);
        pan.push_back(p.pan);
        tilt.push_back(p.tilt);
    }
    QZFPTZ_CALI_PARAM param{};
    param.count = static_cast<int32_t>(pairs.size());
    param.master_x = x.data();
    param.master_y = y.data();
    param.dome_pan = pan.data();
    param.dome_tilt = tilt.data();
    param.image_width = width_;
    param.image_height = height_;
    QZFPTZ_CALI_RESULT result{};
    const int32_t rc = QZFPTZ_Cali(memory_.get(), &param, &result);
    // Cleared whatever the code was, so a failed fit does not leave an earlier block in the
    // caller's hands.
    block->clear();
    if (rc == QZFPTZ_OK && result.block != nullptr && result.block_size > 0) {
        // The block lies in the instance and the next request may rewrite it.
        const auto *bytes = static_cast<const unsigned char *>(result.block);
        block->assign(bytes, bytes + result.block_size);
    }
    return rc;
}

LocateOutcome Instance::locate(const Block &block, int16_t left, int16_t top, int16_t right,
                               int16_t bottom) {
    QZFPTZ_LOCATE_PARAM param{};
    // The request points at the caller's bytes; nothing is copied.
    param.block = block.data();
    param.block_size = static_cast<int32_t>(block.size());
    param.left = left;
    param.top = top;
    param.right = right;
    param.bottom = bottom;
    param.image_width = width_;
    param.image_height = height_;
    QZFPTZ_LOCATE_RESULT result{};
    LocateOutcome out;
    out.rc = QZFPTZ_Locate(memory_.get(), &param, &result);
    // The values are copied whatever the code was, so callers must look at rc first.
    out.pan = result.pan;
    out.tilt = result.tilt;
    out.zoom = result.zoom;
    return out;
}

LocateOutcome Instance::locate_point(const Block &block, int32_t x, int32_t y) {
    // Corners are narrowed to int16: x + 1 and y + 1 must stay within 32767.
    return locate(block, static_cast<int16_t>(x), static_cast<int16_t>(y),
                  static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1));
}

}  // namespace fptz_tool
