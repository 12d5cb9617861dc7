/*
 * Packs a calibration's contents into a sealed byte block and reads it back. encode_block clears
 * the buffer, writes the header shared by both versions and hands over to the encoder of that
 * version, which ends by storing a checksum of all the bytes before it. decode_block sorts out
 * foreign data and dispatches on the version; the version's decoder then verifies size and
 * checksum before it trusts any field. Numbers are written byte by byte, lowest first, so a block
 * does not depend on the machine's byte order. Fields whose flag is clear must be zero, which the
 * encoders get from the initial clearing and the decoders enforce.
 */
#include "block/ext_block.h"

#include <cmath>
#include <cstring>

#include "geometry/ext_rays.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

namespace {

constexpr unsigned char kMagic[4] = {'Q', 'Z', 'X', 'B'};
// The part both versions share: magic, version at 4, model at 6, master kind at 7, size at 8 and
// flags at 10. decode_block asks for this many bytes before it reads any of them.
constexpr size_t kHeaderBytes = 12;
constexpr size_t kMapAt = 16;
constexpr uint16_t kFlagGeometry = 1;
constexpr uint16_t kFlagLens = 2;
// The value 4 is not assigned, so a version 2 block with that bit set is answered as a later
// revision.
constexpr uint16_t kFlagFocal = 8;

// Version 1.
constexpr size_t kRotationAt = 88;
// The offsets follow from the doubles before them: nine for the map from 16 reach 88, nine for the
// rotation reach 160, and three for the offset reach 184. The checksum at 220 ends the block at
// 224.
constexpr size_t kOffsetAt = 160;
constexpr size_t kNormalAt = 184;
constexpr size_t kHeightAt = 208;
constexpr size_t kZeroTailAt = 216;
constexpr size_t kCrcAt = 220;

// Version 2.
constexpr size_t kLensKindAt2 = 12;
constexpr size_t kLensFamilyAt2 = 13;
constexpr size_t kLensCountAt2 = 14;
constexpr size_t kHeaderZeroAt2 = 15;
// The five lens terms take the place where version 1 keeps its rotation: 88 + 5 * 8 = 128. The
// layout then runs on without gaps, and the 44 reserved bytes from 208 lead up to the checksum.
constexpr size_t kLensTermsAt2 = 88;
constexpr size_t kNormalAt2 = 128;
constexpr size_t kDomeNormalAt2 = 152;
constexpr size_t kHeightAt2 = 176;
constexpr size_t kFocalAt2 = 184;
constexpr size_t kReservedAt2 = 208;
constexpr size_t kCrcAt2 = 252;
constexpr int32_t kSize2 = 256;
static_assert(kCrcAt2 + 4 == kSize2, "version 2 ends with its checksum");
static_assert(kSize2 == QZFPTZ_EXT_BLOCK_SIZE_V2 && kSize2 <= QZFPTZ_EXT_BLOCK_MAX,
              "version 2 size");
// The highest projection family a fisheye curve names.
constexpr int32_t kLastFamily = QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC;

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
    // The cast comes before the shift because p[i] would otherwise be promoted to a signed int,
    // and shifting a high byte by 24 could reach its sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void put_doubles(unsigned char *p, const double *v, int count) {
    for (int k = 0; k < count; ++k) {
        uint64_t bits = 0;
        // Copying the bits keeps each value exact and avoids reading a double through a pointer of
        // another type.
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
        // Values before the bad one are already stored in v, so the decoders read into a local and
        // copy it out only on success.
        if (!std::isfinite(v[k])) return false;
    }
    return true;
}

bool all_zero(const unsigned char *p, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

bool any_nonzero(const double *v, int count) {
    for (int k = 0; k < count; ++k) {
        // A negative zero counts as zero here, whereas all_zero looks at raw bytes and would see
        // its sign bit as nonzero.
        if (v[k] != 0.0) return true;
    }
    return false;
}

void encode_v1(const BlockContents &c, unsigned char *out) {
    put_u16(out + 8, QZFPTZ_EXT_BLOCK_SIZE);
    put_u16(out + 10, c.has_geometry ? kFlagGeometry : 0);
    put_doubles(out + kMapAt, c.map, 9);
    if (c.has_geometry) {
        put_doubles(out + kRotationAt, c.rotation, 9);
        put_doubles(out + kOffsetAt, c.offset, 3);
        put_doubles(out + kNormalAt, c.normal, 3);
        put_doubles(out + kHeightAt, &c.height, 1);
    }
    // The checksum must be the last write, since it covers every byte before it.
    put_u32(out + kCrcAt, crc32(out, kCrcAt));
}

void encode_v2(const BlockContents &c, unsigned char *out) {
    const bool lens = c.lens.kind != kLensNone;
    put_u16(out + 8, static_cast<uint16_t>(kSize2));
    // The focal length is dropped when there is no geometry, because decode_v2 refuses one without
    // the other. Geometry, lens and focal length together give flags 1 + 2 + 8 = 11.
    const bool focal = c.has_geometry && c.has_focal;
    put_u16(out + 10, static_cast<uint16_t>((c.has_geometry ? kFlagGeometry : 0) |
                                            (lens ? kFlagLens : 0) | (focal ? kFlagFocal : 0)));
    put_doubles(out + kMapAt, c.map, 9);
    if (lens) {
        out[kLensKindAt2] = static_cast<unsigned char>(c.lens.kind);
        out[kLensFamilyAt2] = static_cast<unsigned char>(c.lens.family);
        out[kLensCountAt2] = static_cast<unsigned char>(c.lens.count);
        // All the terms are written whatever the count, so the decoder requires the unused ones to
        // be finite as well.
        put_doubles(out + kLensTermsAt2, c.lens.term, kLensTermCount);
    }
    if (c.has_geometry) {
        put_doubles(out + kNormalAt2, c.normal, 3);
        put_doubles(out + kDomeNormalAt2, c.dome_normal, 3);
        put_doubles(out + kHeightAt2, &c.height, 1);
    }
    if (focal) put_doubles(out + kFocalAt2, c.focal, 3);
    put_u32(out + kCrcAt2, crc32(out, kCrcAt2));
}

// The model and master kind bytes, the same in every version.
bool known_model_and_kind(int32_t model, int32_t kind) {
    // AUTO is not accepted: a block names the model that was fitted, not the request.
    return (model == QZFPTZ_EXT_MODEL_ROTATION || model == QZFPTZ_EXT_MODEL_PLANE ||
            model == QZFPTZ_EXT_MODEL_LEVEL_PLANE) &&
           (kind == kMasterFisheye || kind == kMasterFixed);
}

int32_t decode_v1(const unsigned char *p, int32_t size, BlockContents *c) {
    // Reading the size field is within bounds because decode_block has already required 12 bytes.
    // Comparing it with the size given then covers every later read up to the checksum.
    if (get_u16(p + 8) != QZFPTZ_EXT_BLOCK_SIZE || size != QZFPTZ_EXT_BLOCK_SIZE) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (get_u32(p + kCrcAt) != crc32(p, kCrcAt)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    const int32_t model = p[6];
    const int32_t kind = p[7];
    const uint16_t flags = get_u16(p + 10);
    if (!known_model_and_kind(model, kind)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    if ((flags & ~kFlagGeometry) != 0 || get_u32(p + 12) != 0 || get_u32(p + kZeroTailAt) != 0) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    BlockContents out{};
    out.version = 1;
    out.model = model;
    out.master_kind = kind;
    out.has_geometry = (flags & kFlagGeometry) != 0;
    // Without the geometry flag its fields are zero, as the layout says.
    if (!out.has_geometry && !all_zero(p + kRotationAt, kZeroTailAt - kRotationAt)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (!get_doubles(p + kMapAt, out.map, 9)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    if (!any_nonzero(out.map, 9)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    // These are read even without the geometry flag. The bytes have just been found to be zero, so
    // the fields come out as zeros.
    if (!get_doubles(p + kRotationAt, out.rotation, 9) ||
        !get_doubles(p + kOffsetAt, out.offset, 3) || !get_doubles(p + kNormalAt, out.normal, 3) ||
        !get_doubles(p + kHeightAt, &out.height, 1)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (out.has_geometry && !(out.height > 0)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    *c = out;
    return QZFPTZ_EXT_OK;
}

// A lens of a known kind for this master kind, its family known, its
// term count 1..5.
bool lens_fits(int32_t lens_kind, int32_t family, int32_t count, int32_t master_kind) {
    if (count < 1 || count > kLensTermCount) return false;
    // A radial lens has no projection family, so any value but zero marks a damaged block.
    if (lens_kind == kLensRadial) return master_kind == kMasterFixed && family == 0;
    if (lens_kind == kLensFisheyeCurve) {
        return master_kind == kMasterFisheye && family >= 0 && family <= kLastFamily;
    }
    return false;
}

int32_t decode_v2(const unsigned char *p, int32_t size, BlockContents *c) {
    if (get_u16(p + 8) != kSize2 || size != kSize2) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    // The checksum is tested before the flags, so that a corrupted flag is reported as damage and
    // not mistaken for a newer layout.
    if (get_u32(p + kCrcAt2) != crc32(p, kCrcAt2)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    const uint16_t flags = get_u16(p + 10);
    // A sealed block with a flag this library does not know comes from a
    // later revision of the layout.
    if ((flags & ~(kFlagGeometry | kFlagLens | kFlagFocal)) != 0) {
        return QZFPTZ_EXT_ERR_BLOCK_VERSION;
    }
    const int32_t model = p[6];
    const int32_t kind = p[7];
    if (!known_model_and_kind(model, kind) || p[kHeaderZeroAt2] != 0 ||
        !all_zero(p + kReservedAt2, kCrcAt2 - kReservedAt2)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    BlockContents out{};
    out.version = 2;
    out.model = model;
    out.master_kind = kind;
    out.has_geometry = (flags & kFlagGeometry) != 0;
    if ((flags & kFlagLens) != 0) {
        out.lens.kind = p[kLensKindAt2];
        out.lens.family = p[kLensFamilyAt2];
        out.lens.count = p[kLensCountAt2];
        if (!lens_fits(out.lens.kind, out.lens.family, out.lens.count, kind) ||
            !get_doubles(p + kLensTermsAt2, out.lens.term, kLensTermCount)) {
            return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
        }
    } else if (!all_zero(p + kLensKindAt2, 3) ||
               !all_zero(p + kLensTermsAt2, 8 * static_cast<size_t>(kLensTermCount))) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (!get_doubles(p + kMapAt, out.map, 9) || !any_nonzero(out.map, 9)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    if (out.has_geometry) {
        if (!get_doubles(p + kNormalAt2, out.normal, 3) ||
            !get_doubles(p + kDomeNormalAt2, out.dome_normal, 3) ||
            !get_doubles(p + kHeightAt2, &out.height, 1) || !(out.height > 0)) {
            return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
        }
    } else if (!all_zero(p + kNormalAt2, kFocalAt2 - kNormalAt2)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    // The focal length belongs to a fixed master's metric geometry.
    out.has_focal = (flags & kFlagFocal) != 0;
    if (out.has_focal) {
        // The focal length must be positive, while the two principal point values after it may be
        // any finite number.
        if (kind != kMasterFixed || !out.has_geometry ||
            !get_doubles(p + kFocalAt2, out.focal, 3) || !(out.focal[0] > 0)) {
            return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
        }
    } else if (!all_zero(p + kFocalAt2, kReservedAt2 - kFocalAt2)) {
        return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    }
    *c = out;
    return QZFPTZ_EXT_OK;
}

}  // namespace

// The common reflected CRC-32, computed bit by bit without a table. The term 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch. Any change to it would make blocks already stored read as damaged.
uint32_t crc32(const unsigned char *data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

int32_t block_size_of(int32_t version) {
    return version == 2 ? kSize2 : QZFPTZ_EXT_BLOCK_SIZE;
}

// The buffer must hold 256 bytes for version 2. Any version other than 2 is written as version 1,
// in step with block_size_of, and the returned size is the number of bytes the host must keep.
int32_t encode_block(const BlockContents &c, unsigned char *out) {
    const int32_t size = block_size_of(c.version);
    std::memset(out, 0, static_cast<size_t>(size));
    std::memcpy(out, kMagic, 4);
    put_u16(out + 4, static_cast<uint16_t>(c.version == 2 ? 2 : 1));
    out[6] = static_cast<unsigned char>(c.model);
    out[7] = static_cast<unsigned char>(c.master_kind);
    if (c.version == 2) {
        encode_v2(c, out);
    } else {
        encode_v1(c, out);
    }
    return size;
}

int32_t decode_block(const void *block, int32_t size, BlockContents *c) {
    const auto *p = static_cast<const unsigned char *>(block);
    // The core library's own block sizes are turned away before the content is looked at. After
    // that, fewer than 4 bytes or a wrong magic is foreign, while a right magic with only 4 to 11
    // bytes is a damaged block.
    if (size == QZFPTZ_FIXED_BLOCK_SIZE || size == QZFPTZ_FISHEYE_BLOCK_SIZE) {
        return QZFPTZ_EXT_ERR_BLOCK_FOREIGN;
    }
    if (size < 4 || std::memcmp(p, kMagic, 4) != 0) return QZFPTZ_EXT_ERR_BLOCK_FOREIGN;
    if (size < static_cast<int32_t>(kHeaderBytes)) return QZFPTZ_EXT_ERR_BLOCK_DAMAGED;
    const uint16_t version = get_u16(p + 4);
    if (version == 1) return decode_v1(p, size, c);
    if (version == 2) return decode_v2(p, size, c);
    return QZFPTZ_EXT_ERR_BLOCK_VERSION;
}

}  // namespace fptz_ext
