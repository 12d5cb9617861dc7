// An instance's memory plan, the defaults init writes and the settings
// that set_config and get_config carry.
#ifndef FPTZ_INSTANCE_H
#define FPTZ_INSTANCE_H

#include <cstdint>

#include "common/fptz_context.h"
#include "qzfptz.h"

// Offsets from B, the first 16-byte boundary at or after the host's pointer.
constexpr int32_t FPTZ_ZOOM_TABLE_OFFSET = 272;
constexpr int32_t FPTZ_CALIB_AREA_SIZE = 112;
constexpr int32_t FPTZ_SCRATCH_SIZE = 0x630000;
// 3 x 400 + 112 + 0x630100: the plan's needs plus room for any alignment.
constexpr int32_t FPTZ_MEMORY_EXTRA = 3 * 400 + 112 + 0x630100;

// Bytes the host must supply, or -1 when zoom_count is below 1 or the count
// does not fit an int32.
int32_t fptz_memory_size(const QZFPTZ_INIT_PARAM *init);
// Lays out the plan and writes the defaults; bytes used from memory on, or
// -1 for a zoom_count that fptz_memory_size refuses.
int32_t fptz_context_init(void *memory, const QZFPTZ_INIT_PARAM *init);
int32_t fptz_read_settings(void *memory, FPTZ_SETTINGS *settings);
int32_t fptz_apply_settings(void *memory, const FPTZ_SETTINGS *settings);

#endif
