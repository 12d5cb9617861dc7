/*
 * Stores a core or an extension block in one fixed-size buffer. ext_model_ tells them apart: 0
 * means a core block or an empty one. from_bytes offers the bytes to the core's reader first and
 * to the extension's check second, and core() turns the bytes back into the wrapper's type.
 */
#include "link_block.h"

#include <cstring>

namespace fptz_tool {

Block::Block(const qzfptz::Block &core) {
    size_ = core.size();
    if (size_ != 0) std::memcpy(bytes_.data(), core.data(), size_);
}

std::optional<Block> Block::from_bytes(const void *data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    if (const auto core = qzfptz::Block::from_bytes(data, size)) return Block(*core);
    // Must come before the size is narrowed to int32 and before the copy below, which would
    // otherwise overrun the fixed array.
    if (size > QZFPTZ_EXT_BLOCK_MAX) return std::nullopt;
    int32_t model = 0, kind = 0;
    if (QZFPTZ_EXT_CheckBlock(data, static_cast<int32_t>(size), &model, &kind) != QZFPTZ_EXT_OK) {
        return std::nullopt;
    }
    Block b;
    std::memcpy(b.bytes_.data(), data, size);
    b.size_ = size;
    b.ext_model_ = model;
    b.ext_master_kind_ = kind;
    return b;
}

std::vector<unsigned char> Block::to_bytes() const {
    return std::vector<unsigned char>(bytes_.begin(),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
}

qzfptz::Block Block::core() const {
    if (is_ext()) return qzfptz::Block{};
    const auto b = qzfptz::Block::from_bytes(bytes_.data(), size_);
    return b ? *b : qzfptz::Block{};
}

bool operator==(const Block &a, const Block &b) {
    // Compares only the bytes in use, and the size test keeps memcmp from running on blocks of
    // different length.
    return a.size_ == b.size_ && std::memcmp(a.bytes_.data(), b.bytes_.data(), a.size_) == 0;
}

const char *ext_model_name(int32_t model) {
    switch (model) {
        case QZFPTZ_EXT_MODEL_ROTATION:
            return "rotation";
        case QZFPTZ_EXT_MODEL_PLANE:
            return "plane";
        case QZFPTZ_EXT_MODEL_LEVEL_PLANE:
            return "level plane";
        case QZFPTZ_EXT_MODEL_CORE_FISHEYE:
        case QZFPTZ_EXT_MODEL_CORE_FIXED:
            return "core";
        default:
            return "unknown";
    }
}

}  // namespace fptz_tool
