// The core's own fits run on the caller's pairs through the core's code,
// with a report on them; the instance's stored blocks are left alone.
#ifndef QZFPTZ_EXT_CORE_FIT_H
#define QZFPTZ_EXT_CORE_FIT_H

#include <cstdint>

#include "qzfptz_ext.h"

namespace fptz_ext {

// Arguments checked by the caller (pairs readable, configuration
// answerable).
int32_t calibrate_core(void *memory, const QZFPTZ_EXT_CALI_PARAM *param, const uint8_t *leave_out,
                       void *block, int32_t *block_size, QZFPTZ_EXT_REPORT *report);

}  // namespace fptz_ext

#endif
