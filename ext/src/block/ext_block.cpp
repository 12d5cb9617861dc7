/*
 * Packs a fit's contents into bytes and unpacks them again, with both directions sharing the
 * offsets below. Encoding fills a zeroed buffer and adds the checksum last. Decoding tests origin,
 * version, size and checksum in that order, and reads the model and the doubles only after those
 * pass, so the error returned names the first stage that failed.
 */
#include "block/ext_block.h"

#include <cmath>
#include <cstring>

#include "geometry/ext_rays.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'Z', 'X', 'B'};
constexpr size_t kHeaderBytes = 12;
// The doubles follow each other without gaps: 16 + 9 * 8 = 88, 88 + 72 = 160, 160 + 24 = 184, 184
// + 24 = 208, and the height ends at 216. Bytes 12 to 15 and 216 to 219 are reserved as zero.
constexpr size_t kMapAt = 16;
constexpr size_t kRotationAt = 88;
constexpr size_t kOffsetAt = 160;
constexpr size_t kNormalAt = 184;
constexpr size_t kHeightAt = 208;
constexpr size_t kCrcAt = 220;
constexpr uint16_t kFlagGeometry = 1;

void put_u16(unsigned char *p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFFu);
    p[1] = static_cast<unsigned char>(v >> 8);
}

uint16_t get_u16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put_u32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
}

uint32_t get_u32(const unsigned char *p) {
    uint32_t v = 0;
    // The cast comes before the shift because a byte promoted to int could overflow when shifted
    // by 24.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void put_doubles(unsigned char *p, const double *v, int count) {
    for (int k = 0; k < count; ++k) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v[k], sizeof bits);
        for (int i = 0; i < 8; ++i) p[8 * k + i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// False when a value is not finite.
bool get_doubles(const unsigned char *p, double *v, int count) {
    for (int k = 0; k < count; ++k) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[8 * k + i]) << (8 * i);
        std::memcpy(&v[k], &bits, sizeof bits);
        // Values before the bad one are already written to v, so decode_block reads into a local.
        if (!std::isfinite(v[k])) return false;
    }
    return true;
}

}  // namespace

uint32_t crc32(const unsigned char *data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - 1 is all ones and 0u - 0 is zero, so the polynomial is applied only when the low
        // bit is set, without a branch.
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void encode_block(const BlockContents &c, unsigned char *out) {
    // Has to come first: it zeroes the reserved bytes decode_block insists on, and the geometry
    // area when there is none.
    std::memset(out, 0, QZFPTZ_EXT_BLOCK_SIZE);
    std::memcpy(out, kMagic, 4);
    put_u16(out + 4, QZFPTZ_EXT_FORMAT_VERSION);
    out[6] = static_cast<unsigned char>(c.model);
    out[7] = static_cast<unsigned char>(c.master_kind);
    put_u16(out + 8, QZFPTZ_EXT_BLOCK_SIZE);
    put_u16(out + 10, c.has_geometry ? kFlagGeometry : 0);
    put_doubles(out + kMapAt, c.map, 9);
    if (c.has_geometry) {
        put_doubles(out + kRotationAt, c.rotation, 9);
        put_doubles(out + kOffsetAt, c.offset, 3);
        put_doubles(out + kNormalAt, c.normal, 3);
        put_doubles(out + kHeightAt, &c.height, 1);
    }
    // Covers bytes 0 to 219, so any field written after this line would make the block read as
    // damaged.
    put_u32(out + kCrcAt, crc32(out, kCrcAt));
}

int32_t decode_block(const void *block, int32_t size, BlockContents *c) {
    const auto *p = static_cast<const unsigned char *>(block);
    // The core's own blocks are known by their size alone, before any byte is read. The
    // extension's size must therefore differ from both.
    if (size == QZFPTZ_FIXED_BLOCK_SIZE || size == QZFPTZ_FISHEYE_BLOCK_SIZE) {
        return QZFPTZ_EXT_ERR_BLOCK_FOREIGN;
    }
    // The size test stands first so that memcmp never reads past a shorter input.
    if (size < 4 || std::memcmp(p, kMagic, 4) != 0) return QZFPTZ_EXT_ERR_BLOCK_FOREIGN;
    if (size < static_cast<int32_t>(kHeaderBytes)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    if (get_u16(p + 4) != QZFPTZ_EXT_FORMAT_VERSION) return QZFPTZ_EXT_ERR_BLOCK_VERSION;
    // Both the stored and the passed size must match, which also keeps the reads below, up to byte
    // 223, inside the input.
    if (get_u16(p + 8) != QZFPTZ_EXT_BLOCK_SIZE || size != QZFPTZ_EXT_BLOCK_SIZE) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (get_u32(p + kCrcAt) != crc32(p, kCrcAt)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    const int32_t model = p[6];
    const int32_t kind = p[7];
    const uint16_t flags = get_u16(p + 10);
    if (model != QZFPTZ_EXT_MODEL_ROTATION && model != QZFPTZ_EXT_MODEL_PLANE &&
        model != QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (kind != kMasterFisheye && kind != kMasterFixed) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    if ((flags & ~kFlagGeometry) != 0 || get_u32(p + 12) != 0 || get_u32(p + 216) != 0) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    BlockContents out{};
    out.model = model;
    out.master_kind = kind;
    out.has_geometry = (flags & kFlagGeometry) != 0;
    if (!get_doubles(p + kMapAt, out.map, 9)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    bool any = false;
    // An all-zero map would turn every ray into the zero vector, which has no direction.
    for (double v : out.map) any = any || v != 0.0;
    if (!any) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    // Read even when the geometry flag is clear; encode_block left zeros there, which pass as
    // finite.
    if (!get_doubles(p + kRotationAt, out.rotation, 9) ||
        !get_doubles(p + kOffsetAt, out.offset, 3) || !get_doubles(p + kNormalAt, out.normal, 3) ||
        !get_doubles(p + kHeightAt, &out.height, 1)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    // Height is the scale of the geometry, so it must be positive, but only when the flag is set.
    if (out.has_geometry && !(out.height > 0)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    *c = out;
    return QZFPTZ_EXT_OK;
}

}  // namespace fptz_ext
