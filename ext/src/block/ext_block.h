// The extension's stored block: fixed layouts (version 1, 224 bytes;
// version 2 with a learnt lens, 256 bytes) with magic, version, model, size
// and a CRC-32, doubles as little-endian bytes, so a block reads the same
// on every platform and build (layouts in qzfptz_ext.h).
#ifndef QZFPTZ_EXT_BLOCK_H
#define QZFPTZ_EXT_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "geometry/ext_lens.h"

namespace fptz_ext {

struct BlockContents {
    int32_t version;      // 1 or 2
    int32_t model;        // QZFPTZ_EXT_MODEL_ROTATION, _PLANE or _LEVEL_PLANE
    int32_t master_kind;  // kMasterFisheye or kMasterFixed
    bool has_geometry;
    // Version 1: dome ray ~ map * master ray. Version 2: the same of the
    // lens-bent master ray, in metres with the geometry (M = R (h I - d n^T)).
    double map[9];
    double rotation[9];  // version 1 only
    double offset[3];    // version 1 only
    double normal[3];
    double dome_normal[3];  // version 2 only: R n
    double height;
    LensTerms lens;  // version 2; kLensNone in version 1
    // Version 2, a fixed master with the geometry: f and the principal
    // point (c_x, c_y) in the configured ray's units; the map then takes
    // the metric ray ((u - c_x) / f, (v - c_y) / f, 1) of the bent ray (u, v, 1).
    bool has_focal;
    double focal[3];
};

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, as zlib's crc32).
uint32_t crc32(const unsigned char *data, size_t size);

// Bytes of a block of this version (224 or 256).
int32_t block_size_of(int32_t version);

// Writes block_size_of(contents.version) bytes and returns that count.
int32_t encode_block(const BlockContents &contents, unsigned char *out);

// QZFPTZ_EXT_OK with contents filled, or the block error that applies.
int32_t decode_block(const void *block, int32_t size, BlockContents *contents);

}  // namespace fptz_ext

#endif
