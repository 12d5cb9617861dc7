// The extension's stored block: a fixed 224-byte layout with magic,
// version, model, size and a CRC-32, doubles as little-endian bytes, so a
// block reads the same on every platform and build (layout in
// qzfptz_ext.h).
#ifndef QZFPTZ_EXT_BLOCK_H
#define QZFPTZ_EXT_BLOCK_H

#include <cstddef>
#include <cstdint>

namespace fptz_ext {

struct BlockContents {
    int32_t model;        // QZFPTZ_EXT_MODEL_ROTATION or _PLANE
    int32_t master_kind;  // kMasterFisheye or kMasterFixed
    bool has_geometry;
    double map[9];
    double rotation[9];
    double offset[3];
    double normal[3];
    double height;
};

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, as zlib's crc32).
uint32_t crc32(const unsigned char *data, size_t size);

// Writes QZFPTZ_EXT_BLOCK_SIZE bytes.
void encode_block(const BlockContents &contents, unsigned char *out);

// QZFPTZ_EXT_OK with contents filled, or the block error that applies.
int32_t decode_block(const void *block, int32_t size, BlockContents *contents);

}  // namespace fptz_ext

#endif
