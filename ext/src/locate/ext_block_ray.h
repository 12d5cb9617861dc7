// The master ray a block's map takes: the configured ray bent by the
// block's lens and, for a fixed master with metric geometry, turned into
// its metric direction by the block's focal length and principal point.
#ifndef QZFPTZ_EXT_BLOCK_RAY_H
#define QZFPTZ_EXT_BLOCK_RAY_H

#include "block/ext_block.h"
#include "geometry/ext_rays.h"

namespace fptz_ext {

// A unit vector; for a block without a focal length exactly
// master_ray_with_lens.
void block_ray(const Optics &o, const BlockContents &b, double x, double y, double *ray);

}  // namespace fptz_ext

#endif
