// What a calibration hands the host: the block's contents (version 1, or
// version 2 with the learnt lens and its map in metres) and the report.
#ifndef QZFPTZ_EXT_REPORT_H
#define QZFPTZ_EXT_REPORT_H

#include <cstdint>

#include "block/ext_block.h"
#include "fit/ext_calibrate.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

// The block of a calibration. Version 2 when the fit learnt a lens term;
// its map is then scaled to metres when the geometry allows, and the
// geometry is dropped (has_geometry false) when it does not.
BlockContents block_contents_of(const Calibration &c, int32_t master_kind);

// The report of a calibration whose block is `block` (its geometry flag
// decides has_offset).
void fill_report(const Calibration &c, const BlockContents &block, int32_t count,
                 QZFPTZ_EXT_REPORT *r);

}  // namespace fptz_ext

#endif
