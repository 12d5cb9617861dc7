// A block as the tool handles it: the core's (24 or 72 bytes, read by
// QZFPTZ_Locate) or the extension's (224 bytes, read by QZFPTZ_EXT_Locate).
#ifndef FPTZ_TOOL_LINK_BLOCK_H
#define FPTZ_TOOL_LINK_BLOCK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qzfptz.hpp"
#include "qzfptz_ext.h"

namespace fptz_tool {

class Block {
public:
    Block() = default;
    // A core block, as the wrapper returns it.
    Block(const qzfptz::Block &core);  // NOLINT(google-explicit-constructor)

    // 24 or 72 bytes as a core block, or an extension block that
    // QZFPTZ_EXT_CheckBlock accepts; nothing otherwise.
    static std::optional<Block> from_bytes(const void *data, std::size_t size);
    static std::optional<Block> from_bytes(const std::vector<unsigned char> &bytes) {
        return from_bytes(bytes.data(), bytes.size());
    }

    std::vector<unsigned char> to_bytes() const;
    const void *data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool is_ext() const { return ext_model_ != 0; }
    bool is_fisheye() const { return !is_ext() && size_ == QZFPTZ_FISHEYE_BLOCK_SIZE; }
    bool is_fixed() const { return !is_ext() && size_ == QZFPTZ_FIXED_BLOCK_SIZE; }
    // Extension blocks: QZFPTZ_EXT_MODEL_* and master kind (1 fisheye, 2 fixed).
    int32_t ext_model() const { return ext_model_; }
    int32_t ext_master_kind() const { return ext_master_kind_; }

    std::optional<qzfptz::FisheyeMatrix> fisheye() const { return core().fisheye(); }
    std::optional<qzfptz::FixedModel> fixed() const { return core().fixed(); }
    // The core block; empty for an extension block.
    qzfptz::Block core() const;

    friend bool operator==(const Block &a, const Block &b);
    friend bool operator!=(const Block &a, const Block &b) { return !(a == b); }

private:
    std::array<unsigned char, QZFPTZ_EXT_BLOCK_MAX> bytes_{};
    std::size_t size_ = 0;
    int32_t ext_model_ = 0;
    int32_t ext_master_kind_ = 0;
};

// "rotation", "plane", "level plane" for an extension model.
const char *ext_model_name(int32_t model);

}  // namespace fptz_tool

#endif
