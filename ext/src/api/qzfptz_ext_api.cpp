// The extension's exports: argument checks, then the fits, the block codec
// and the locate. A refused call writes nothing.
#include <cmath>
#include <cstring>

#include "api/ext_core_fit.h"
#include "api/ext_instance.h"
#include "block/ext_block.h"
#include "fit/ext_calibrate.h"
#include "locate/ext_locate.h"
#include "qzfptz_ext.h"

using fptz_ext::Arena;
using fptz_ext::BlockContents;
using fptz_ext::Calibration;

namespace {

void fill_report(const Calibration &c, int32_t count, QZFPTZ_EXT_REPORT *r) {
    std::memset(r, 0, sizeof *r);
    r->model = c.model;
    r->reason = c.reason;
    r->count = count;
    r->used_count = c.used_count;
    r->left_out = c.left_out;
    r->has_offset = c.has_geometry ? 1 : 0;
    r->rotation_loo_deg = c.rotation_loo_rms;
    r->plane_loo_deg = c.plane_loo_rms;
    r->level_loo_deg = c.level_loo_rms;
    r->rms_residual_deg = c.rms_residual;
    if (c.has_geometry) {
        for (int k = 0; k < 3; ++k) {
            r->offset_m[k] = c.offset[k];
            r->ground_normal[k] = c.normal[k];
        }
        r->dome_height_m = c.dome_height;
    }
    for (int32_t i = 0; i < count; ++i) {
        r->residual_deg[i] = c.residual[i];
        r->loo_deg[i] = c.loo[i];
    }
}

}  // namespace

extern "C" {

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Calibrate(void *memory,
                                                        const QZFPTZ_EXT_CALI_PARAM *param,
                                                        QZFPTZ_EXT_BLOCK *block,
                                                        QZFPTZ_EXT_REPORT *report) {
    if (memory == nullptr || param == nullptr || block == nullptr || report == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_pairs(param) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_PARAM;
    if (param->model != QZFPTZ_EXT_MODEL_AUTO && param->model != QZFPTZ_EXT_MODEL_ROTATION &&
        param->model != QZFPTZ_EXT_MODEL_PLANE && param->model != QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if ((param->flags & ~QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) != 0) return QZFPTZ_EXT_ERR_PARAM;
    if (!std::isfinite(param->mount_height_m) || param->mount_height_m < 0) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;

    fptz_ext::PairSet pairs;
    fptz_ext::pairs_as_rays(memory, param, &pairs);
    fptz_ext::CalibrationOptions options{
        param->model, (param->flags & QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) != 0, param->mount_height_m};
    Calibration c;
    const int32_t status = fptz_ext::calibrate(pairs, options, fptz_ext::solver_arena(memory), &c);
    if (status != QZFPTZ_EXT_OK) return status;

    BlockContents contents{};
    contents.model = c.model;
    contents.master_kind = pairs.master_kind;
    contents.has_geometry = c.has_geometry;
    for (int k = 0; k < 9; ++k) {
        contents.map[k] = c.map[k];
        contents.rotation[k] = c.rotation[k];
    }
    for (int k = 0; k < 3; ++k) {
        contents.offset[k] = c.offset[k];
        contents.normal[k] = c.normal[k];
    }
    contents.height = c.height;
    std::memset(block, 0, sizeof *block);
    fptz_ext::encode_block(contents, block->bytes);
    block->size = QZFPTZ_EXT_BLOCK_SIZE;
    fill_report(c, param->count, report);
    return QZFPTZ_EXT_OK;
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Locate(void *memory,
                                                     const QZFPTZ_EXT_LOCATE_PARAM *param,
                                                     QZFPTZ_LOCATE_RESULT *result) {
    if (memory == nullptr || param == nullptr || result == nullptr || param->block == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (param->image_width < 1 || param->image_height < 1) return QZFPTZ_EXT_ERR_PARAM;
    if (!std::isfinite(param->target_height_m) || param->target_height_m < 0) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;
    BlockContents b;
    const int32_t decoded = fptz_ext::decode_block(param->block, param->block_size, &b);
    if (decoded != QZFPTZ_EXT_OK) return decoded;
    const fptz_ext::Optics o = fptz_ext::optics_of(memory);
    if (b.master_kind != o.master_kind) return QZFPTZ_EXT_ERR_BLOCK_CAMERA;
    if (param->target_height_m > 0 && !b.has_geometry) return QZFPTZ_EXT_ERR_NO_GEOMETRY;

    const fptz_ext::Rect rect{fptz_ext::norm_to_pixels_exact(param->left, param->image_width),
                              fptz_ext::norm_to_pixels_exact(param->top, param->image_height),
                              fptz_ext::norm_to_pixels_exact(param->right, param->image_width),
                              fptz_ext::norm_to_pixels_exact(param->bottom, param->image_height)};
    int32_t pan = 0, tilt = 0, zoom = -1;
    fptz_ext::locate(memory, o, b, rect, param->target_height_m, &pan, &tilt, &zoom);
    result->pan = pan;
    result->tilt = tilt;
    result->zoom = zoom;
    return QZFPTZ_EXT_OK;
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CheckBlock(const void *block, int32_t block_size,
                                                         int32_t *model, int32_t *master_kind) {
    if (block == nullptr) return QZFPTZ_EXT_ERR_PARAM;
    BlockContents b;
    const int32_t decoded = fptz_ext::decode_block(block, block_size, &b);
    if (decoded != QZFPTZ_EXT_OK) return decoded;
    if (model != nullptr) *model = b.model;
    if (master_kind != nullptr) *master_kind = b.master_kind;
    return QZFPTZ_EXT_OK;
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CalibrateCore(void *memory,
                                                            const QZFPTZ_EXT_CALI_PARAM *param,
                                                            const uint8_t *leave_out, void *block,
                                                            int32_t *block_size,
                                                            QZFPTZ_EXT_REPORT *report) {
    if (memory == nullptr || param == nullptr || block == nullptr || block_size == nullptr ||
        report == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_pairs(param) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_PARAM;
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;
    return fptz_ext::calibrate_core(memory, param, leave_out, block, block_size, report);
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_get_version(void) {
    return QZFPTZ_EXT_FORMAT_VERSION;
}

}  // extern "C"
