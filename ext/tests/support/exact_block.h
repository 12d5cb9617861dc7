// A block with a synthetic installation's own geometry, as a perfect
// calibration would make it: the extension's version 1 layout with metric
// geometry, its rotation, offset, ground normal and height taken from the
// cameras themselves, so that a locate through it errs by the locate's
// own reasoning alone.
#ifndef QZFPTZ_EXT_TEST_EXACT_BLOCK_H
#define QZFPTZ_EXT_TEST_EXACT_BLOCK_H

#include "qzfptz_ext.h"
#include "support/synthetic.h"

namespace ext_test {

// A fisheye master, or a fixed one whose picture is metric as the
// extension reads it: focal length half the width (the 1280-wide reference
// frame's 640) and the principal point in the middle (see metric_fixed).
QZFPTZ_EXT_BLOCK exact_block(const Installation &inst);

// A fixed installation whose rays the extension reads as metric.
Installation metric_fixed(double heading, double tilt, double roll, Vec3 offset);

}  // namespace ext_test

#endif
