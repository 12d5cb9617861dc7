// The extension's exports: argument checks, then the fits, the block codec
// and the locate. A refused call writes nothing.
#include <cmath>
#include <cstring>

#include "api/ext_core_candidate.h"
#include "api/ext_core_fit.h"
#include "api/ext_instance.h"
#include "api/ext_records.h"
#include "api/ext_report.h"
#include "block/ext_block.h"
#include "fit/ext_calibrate.h"
#include "locate/ext_locate.h"
#include "presets/ext_fisheye_preset.h"
#include "qzfptz_ext.h"

using fptz_ext::BlockContents;
using fptz_ext::Calibration;

extern "C" {

// Checks run from cheapest to dearest: pointers, record sizes, field values, instance, then the
// fit. Everything is computed in locals, and block and report are first written after the last
// return that can fail.
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Calibrate(void *memory,
                                                        const QZFPTZ_EXT_CALI_PARAM *host_param,
                                                        QZFPTZ_EXT_BLOCK *block,
                                                        QZFPTZ_EXT_REPORT *report) {
    if (memory == nullptr || host_param == nullptr || block == nullptr || report == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    QZFPTZ_EXT_CALI_PARAM param_copy;
    // A shorter record from an older host leaves master_hfov_deg and click_accuracy_px zero in the
    // copy, and the range checks below accept zero for both. Those checks must read the copy,
    // since the host's own memory may end before these fields.
    if (!fptz_ext::read_record(host_param, fptz_ext::kCaliParamSize2_0, &param_copy) ||
        !fptz_ext::report_writable(report)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    const QZFPTZ_EXT_CALI_PARAM *param = &param_copy;
    if (fptz_ext::check_pairs(param) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_PARAM;
    if (param->model != QZFPTZ_EXT_MODEL_AUTO && param->model != QZFPTZ_EXT_MODEL_ROTATION &&
        param->model != QZFPTZ_EXT_MODEL_PLANE && param->model != QZFPTZ_EXT_MODEL_LEVEL_PLANE) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    // Unknown bits are refused rather than ignored, so a host asking for an option this library
    // lacks learns of it.
    if ((param->flags & ~(QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS | QZFPTZ_EXT_FLAG_FIXED_GEOMETRY)) != 0) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (!std::isfinite(param->mount_height_m) || param->mount_height_m < 0) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too. Zero passes and 180 does not.
    if (!(param->master_hfov_deg >= 0 && param->master_hfov_deg < 180)) return QZFPTZ_EXT_ERR_PARAM;
    if (!(param->click_accuracy_px >= 0 && param->click_accuracy_px <= QZFPTZ_EXT_CLICK_MAX_PX)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;

    fptz_ext::PairSet pairs;
    fptz_ext::pairs_as_rays(memory, param, &pairs);
    // The values are matched to CalibrationOptions by position, so their order must follow its
    // declaration. A field of view above zero turns on the fixed geometry by itself: flags 0 with
    // 60 degrees gives true.
    fptz_ext::CalibrationOptions options{
        param->model,
        (param->flags & QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) != 0,
        param->mount_height_m,
        (param->flags & QZFPTZ_EXT_FLAG_FIXED_GEOMETRY) != 0 || param->master_hfov_deg > 0,
        param->master_hfov_deg,
        param->click_accuracy_px};
    Calibration c;
    const int32_t status = fptz_ext::calibrate(pairs, options, fptz_ext::solver_arena(memory), &c);
    if (status != QZFPTZ_EXT_OK) return status;
    // This can still change c, so it has to come before the block and the report are derived, or
    // they would describe different fits.
    fptz_ext::consider_core_fit(memory, param, pairs, &c);

    const BlockContents contents = fptz_ext::block_contents_of(c, pairs.master_kind);
    // encode_block clears only the size it writes. A version 1 block's checksum ends at byte 224,
    // and this keeps the rest of the 256-byte array zero.
    std::memset(block, 0, sizeof *block);
    block->size = fptz_ext::encode_block(contents, block->bytes);
    QZFPTZ_EXT_REPORT r;
    fptz_ext::fill_report(c, contents, param->count, &r);
    fptz_ext::write_report(r, report);
    return QZFPTZ_EXT_OK;
}

// The host's record is copied and checked, the block decoded and matched to the camera, and only
// then is the aim computed. The result and the optional info are written after the last possible
// refusal.
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Locate(void *memory,
                                                     const QZFPTZ_EXT_LOCATE_PARAM *host_param,
                                                     QZFPTZ_LOCATE_RESULT *result) {
    if (memory == nullptr || host_param == nullptr || result == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    QZFPTZ_EXT_LOCATE_PARAM param_copy;
    if (!fptz_ext::read_record(host_param, fptz_ext::kLocateParamSize2_0, &param_copy)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    const QZFPTZ_EXT_LOCATE_PARAM *param = &param_copy;
    if (param->block == nullptr) return QZFPTZ_EXT_ERR_PARAM;
    // Besides being meaningless, a zero size would make write_info divide by zero when it turns
    // picture points back to norm units.
    if (param->image_width < 1 || param->image_height < 1) return QZFPTZ_EXT_ERR_PARAM;
    if (!std::isfinite(param->target_height_m) || param->target_height_m < 0) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    fptz_ext::LocateAsk ask{};
    if (!fptz_ext::read_aim(param, &ask)) return QZFPTZ_EXT_ERR_PARAM;
    // The info record's size is tested here, before any work, because write_info trusts it later.
    // Hosts whose record ends before info have a null pointer in the copy and skip both steps.
    if (param->info != nullptr && !fptz_ext::info_writable(param->info)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;
    BlockContents b;
    const int32_t decoded = fptz_ext::decode_block(param->block, param->block_size, &b);
    if (decoded != QZFPTZ_EXT_OK) return decoded;
    const fptz_ext::Optics o = fptz_ext::optics_of(memory);
    // The map was fitted to rays of one kind of master camera, so a block made for a fisheye
    // cannot serve an instance set up for a fixed master, or the reverse.
    if (b.master_kind != o.master_kind) return QZFPTZ_EXT_ERR_BLOCK_CAMERA;
    // A height in metres can be used only with metric geometry. Zero asks for none, so a block
    // without geometry still works.
    if (param->target_height_m > 0 && !b.has_geometry) return QZFPTZ_EXT_ERR_NO_GEOMETRY;

    const fptz_ext::Rect rect{fptz_ext::norm_to_pixels_exact(param->left, param->image_width),
                              fptz_ext::norm_to_pixels_exact(param->top, param->image_height),
                              fptz_ext::norm_to_pixels_exact(param->right, param->image_width),
                              fptz_ext::norm_to_pixels_exact(param->bottom, param->image_height)};
    // zoom starts at -1, and that value reaches the host unless locate sets another.
    int32_t pan = 0, tilt = 0, zoom = -1;
    fptz_ext::LocateFindings found{};
    fptz_ext::locate(memory, o, b, rect, ask, &pan, &tilt, &zoom, &found);
    result->pan = pan;
    result->tilt = tilt;
    result->zoom = zoom;
    if (param->info != nullptr) {
        // Picture points go back as norm units of the same image size: x = 960 in a picture 1920
        // wide becomes 960 * 8192 / 1920 = 4096.
        fptz_ext::write_info(found, param->image_width, param->image_height, param->info);
    }
    return QZFPTZ_EXT_OK;
}

// Runs the full decoding, checksum included, without needing an instance, so it cannot tell
// whether the block suits a given camera. Either output pointer may be null.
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

// Only the pointers, record sizes, pairs and instance are checked here. The model, flags, mount
// height and leave_out go to calibrate_core as the host gave them.
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CalibrateCore(void *memory,
                                                            const QZFPTZ_EXT_CALI_PARAM *host_param,
                                                            const uint8_t *leave_out, void *block,
                                                            int32_t *block_size,
                                                            QZFPTZ_EXT_REPORT *report) {
    if (memory == nullptr || host_param == nullptr || block == nullptr || block_size == nullptr ||
        report == nullptr) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    QZFPTZ_EXT_CALI_PARAM param;
    if (!fptz_ext::read_record(host_param, fptz_ext::kCaliParamSize2_0, &param) ||
        !fptz_ext::report_writable(report)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    if (fptz_ext::check_pairs(&param) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_PARAM;
    if (fptz_ext::check_config(memory) != QZFPTZ_EXT_OK) return QZFPTZ_EXT_ERR_CONFIG;
    return fptz_ext::calibrate_core(memory, &param, leave_out, block, block_size, report);
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_get_version(void) {
    return QZFPTZ_EXT_FORMAT_VERSION;
}

QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_FisheyeCurveFor(int32_t projection, double fov_deg,
                                                              int32_t *c2, int32_t *c1, int32_t *c0,
                                                              double *residual_deg) {
    // All three coefficients are required and only the residual is optional. The preset is
    // validated before the curve is computed, so a refusal leaves every output untouched.
    if (c2 == nullptr || c1 == nullptr || c0 == nullptr ||
        !fptz_ext::fisheye_preset_valid(projection, fov_deg)) {
        return QZFPTZ_EXT_ERR_PARAM;
    }
    const fptz_ext::FisheyeCurve curve = fptz_ext::fisheye_curve_for(projection, fov_deg);
    *c2 = curve.c2;
    *c1 = curve.c1;
    *c0 = curve.c0;
    if (residual_deg != nullptr) *residual_deg = curve.residual_deg;
    return QZFPTZ_EXT_OK;
}

}  // extern "C"
