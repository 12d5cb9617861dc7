// A host's view of one instance for the tests: memory sized by the library,
// placed between guard zones so that a stray write shows.
#ifndef QZFPTZ_TEST_INSTANCE_H
#define QZFPTZ_TEST_INSTANCE_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "qzfptz.h"

namespace qzfptz_test {

constexpr unsigned char kGuardByte = 0xA5;
constexpr size_t kGuardSize = 256;

class Instance {
public:
    explicit Instance(std::vector<int32_t> zoom_table = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200},
                      int32_t width = 1920, int32_t height = 1080, size_t misalign = 0)
        : zoom_(std::move(zoom_table)) {
        init_.image_width = width;
        init_.image_height = height;
        init_.zoom_table = zoom_.data();
        init_.zoom_count = static_cast<int32_t>(zoom_.size());
        size_ = static_cast<size_t>(QZFPTZ_cal_mem_size(&init_));
        storage_.assign(size_ + 2 * kGuardSize + 16, kGuardByte);
        // Place the instance `misalign` bytes past a 16-byte boundary.
        const uintptr_t raw = reinterpret_cast<uintptr_t>(storage_.data()) + kGuardSize;
        offset_ =
            ((raw + 15) & ~uintptr_t{15}) - reinterpret_cast<uintptr_t>(storage_.data()) + misalign;
        used_ = QZFPTZ_init(memory(), &init_);
    }

    void *memory() { return storage_.data() + offset_; }
    int32_t used() const { return used_; }
    size_t size() const { return size_; }
    const QZFPTZ_INIT_PARAM &init_param() const { return init_; }

    // True when no byte before or after the instance's block was touched.
    bool guards_intact() const {
        for (size_t i = 0; i < offset_; ++i) {
            if (storage_[i] != kGuardByte) return false;
        }
        for (size_t i = offset_ + size_; i < storage_.size(); ++i) {
            if (storage_[i] != kGuardByte) return false;
        }
        return true;
    }

    QZFPTZ_CONFIG config() {
        QZFPTZ_CONFIG c;
        std::memset(&c, 0, sizeof c);
        QZFPTZ_get_config(memory(), &c);
        return c;
    }

private:
    std::vector<int32_t> zoom_;
    QZFPTZ_INIT_PARAM init_{};
    std::vector<unsigned char> storage_;
    size_t size_ = 0;
    size_t offset_ = 0;
    int32_t used_ = 0;
};

}  // namespace qzfptz_test

#endif
