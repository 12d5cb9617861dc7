// What every extension entry point checks and reads of the core instance:
// whether its configuration has an answer, its optics, and the workspace
// lent by its scratch area.
#ifndef QZFPTZ_EXT_INSTANCE_H
#define QZFPTZ_EXT_INSTANCE_H

#include <cstdint>

#include "fit/ext_linear.h"
#include "fit/ext_pairs.h"
#include "qzfptz_ext.h"

namespace fptz_ext {

// QZFPTZ_EXT_OK when the instance's configuration allows requests, else
// QZFPTZ_EXT_ERR_CONFIG (the core's own test).
int32_t check_config(void *memory);

// The solver arena of the instance's scratch area: the region the core's
// solvers use during a call, so borrowing it disturbs no stored state.
Arena solver_arena(void *memory);

// QZFPTZ_EXT_OK when the pair record can be read: pointers, count 1..100,
// picture size.
int32_t check_pairs(const QZFPTZ_EXT_CALI_PARAM *p);

// The pairs as rays under the instance's optics.
void pairs_as_rays(const void *memory, const QZFPTZ_EXT_CALI_PARAM *p, PairSet *out);

}  // namespace fptz_ext

#endif
