// The eight exports: argument checks, norm-to-pixel conversion, and the
// hand-over to the context code and the request engine.
#include <cstring>

#include "api/fptz_instance.h"
#include "common/fptz_numeric.h"
#include "common/fptz_request.h"
#include "engine/fptz_process.h"
#include "qzfptz.h"

using fptz::norm_to_pixels;

extern "C" {

// Only zoom_count matters here, so zoom_table may still be null when the host asks for the size.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_cal_mem_size(const QZFPTZ_INIT_PARAM *init) {
    if (init == nullptr) return QZFPTZ_ERR_PARAM;
    const int32_t size = fptz_memory_size(init);
    return size < 0 ? QZFPTZ_ERR_PARAM : size;
}

// The block's size is not passed in, so memory must hold at least what QZFPTZ_cal_mem_size
// returned for this zoom_count. The return value is the number of bytes used, which is smaller
// than that size.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_init(void *memory, const QZFPTZ_INIT_PARAM *init) {
    if (memory == nullptr || init == nullptr || init->zoom_table == nullptr) {
        return QZFPTZ_ERR_PARAM;
    }
    const int32_t used = fptz_context_init(memory, init);
    return used < 0 ? QZFPTZ_ERR_PARAM : used;
}

QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_set_config(void *memory, const QZFPTZ_CONFIG *config) {
    if (memory == nullptr || config == nullptr) return QZFPTZ_ERR_PARAM;
    FPTZ_SETTINGS s;
    // Apply writes the whole record back, so starting from the current settings lets a field not
    // assigned below keep its value.
    fptz_read_settings(memory, &s);
    s.image_width = config->image_width;
    s.image_height = config->image_height;
    s.zoom_mode = config->zoom_mode;
    s.spare_1 = config->spare_1;
    s.ref_tilt = config->ref_tilt;
    s.ref_zoom = config->ref_zoom;
    s.custom_optics = config->custom_optics;
    s.lens_radius = config->lens_radius;
    s.lens_scale = config->lens_scale;
    s.lens_spare_1 = config->lens_spare_1;
    s.lens_spare_2 = config->lens_spare_2;
    s.video_width = config->video_width;
    s.video_height = config->video_height;
    // The lens centre and radius arrive in norm units; the radius scales
    // with the height.
    s.fisheye_cx = norm_to_pixels(config->fisheye_cx, config->image_width);
    s.fisheye_cy = norm_to_pixels(config->fisheye_cy, config->image_height);
    s.fisheye_radius = norm_to_pixels(config->fisheye_radius, config->image_height);
    s.fisheye_c2 = config->fisheye_c2;
    s.fisheye_c1 = config->fisheye_c1;
    s.fisheye_c0 = config->fisheye_c0;
    s.lens_kind = config->lens_kind;
    s.camera_kind = config->camera_kind;
    s.spare_2 = config->spare_2;
    s.spare_3 = config->spare_3;
    s.spare_4 = config->spare_4;
    s.spare_5 = config->spare_5;
    s.spare_6 = config->spare_6;
    s.spare_7 = config->spare_7;
    s.spare_8 = config->spare_8;
    // With custom_optics 0 this step overrides the lens and video values just copied: lens_kind
    // 100 stores radius 250 and scale 2600 whatever the config holds.
    fptz_apply_settings(memory, &s);
    return 1;
}

// Values are copied as the context holds them, without conversion. After a set_config with
// custom_optics 0, the lens and video fields therefore show the chosen presets, not the numbers
// the host passed.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_config(void *memory, QZFPTZ_CONFIG *config) {
    if (memory == nullptr || config == nullptr) return QZFPTZ_ERR_PARAM;
    FPTZ_SETTINGS s;
    fptz_read_settings(memory, &s);
    config->image_width = s.image_width;
    config->image_height = s.image_height;
    config->zoom_mode = s.zoom_mode;
    config->spare_1 = s.spare_1;
    config->ref_tilt = s.ref_tilt;
    config->ref_zoom = s.ref_zoom;
    config->custom_optics = s.custom_optics;
    config->lens_radius = s.lens_radius;
    config->lens_scale = s.lens_scale;
    config->lens_spare_1 = s.lens_spare_1;
    config->lens_spare_2 = s.lens_spare_2;
    config->video_width = s.video_width;
    config->video_height = s.video_height;
    config->fisheye_cx = s.fisheye_cx;
    config->fisheye_cy = s.fisheye_cy;
    config->fisheye_radius = s.fisheye_radius;
    config->fisheye_c2 = s.fisheye_c2;
    config->fisheye_c1 = s.fisheye_c1;
    config->fisheye_c0 = s.fisheye_c0;
    config->lens_kind = s.lens_kind;
    config->camera_kind = s.camera_kind;
    config->spare_2 = s.spare_2;
    config->spare_3 = s.spare_3;
    config->spare_4 = s.spare_4;
    config->spare_5 = s.spare_5;
    config->spare_6 = s.spare_6;
    config->spare_7 = s.spare_7;
    config->spare_8 = s.spare_8;
    return 1;
}

// Bad arguments and a failed fit return different codes, so the host can tell a malformed call
// from point pairs that do not fit.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Cali(void *memory, QZFPTZ_CALI_PARAM *param,
                                           QZFPTZ_CALI_RESULT *result) {
    if (result == nullptr) return QZFPTZ_ERR_PARAM;
    // Cleared before the remaining checks, so each error return below leaves a null block of size
    // 0.
    result->block = nullptr;
    result->block_size = 0;
    if (param == nullptr) return QZFPTZ_ERR_PARAM;
    // Norm units need a picture to scale into.
    if (param->image_width < 1 || param->image_height < 1) return QZFPTZ_ERR_PARAM;

    // Zero-initialised, so the block and rectangle fields that only a locate request fills are
    // zero or null here.
    FPTZ_REQUEST request{};
    request.kind = FPTZ_REQ_CALIBRATE;
    request.count = param->count;
    request.master_x = param->master_x;
    request.master_y = param->master_y;
    request.dome_pan = param->dome_pan;
    request.dome_tilt = param->dome_tilt;
    // Refused before anything of the host's is converted.
    if (fptz_request_is_answerable(memory, &request) != 1) return QZFPTZ_ERR_PARAM;

    // The conversion is done in place, and the request points to these same arrays, so the engine
    // reads pixels. The host's arrays stay in pixels afterwards; a second call needs norm values
    // filled in again. The loop does no checking of its own and must stay behind the test above.
    for (int32_t i = 0; i < param->count; ++i) {
        param->master_x[i] = norm_to_pixels(param->master_x[i], param->image_width);
        param->master_y[i] = norm_to_pixels(param->master_y[i], param->image_height);
    }
    FPTZ_REPLY reply{};
    // The reply is copied only after this test, so a failed calibration hands no block to the
    // host, even if the solver had written one.
    if (fptz_process(memory, &request, &reply) == -1) return QZFPTZ_ERR_CALIBRATION;
    result->block = reply.block;
    result->block_size = reply.block_size;
    return 1;
}

QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Locate(void *memory, const QZFPTZ_LOCATE_PARAM *param,
                                             QZFPTZ_LOCATE_RESULT *result) {
    if (result == nullptr) return QZFPTZ_ERR_PARAM;
    // Stands as the answer when a check below refuses the call: pan 0, tilt 0 and zoom -1.
    result->pan = 0;
    result->tilt = 0;
    result->zoom = -1;
    if (param == nullptr) return QZFPTZ_ERR_PARAM;
    if (param->image_width < 1 || param->image_height < 1) return QZFPTZ_ERR_PARAM;

    FPTZ_REQUEST request{};
    request.kind = FPTZ_REQ_LOCATE;
    request.block = param->block;
    request.block_size = param->block_size;
    // Horizontal edges scale with the width and vertical ones with the height. The results go into
    // the request and the host's record stays unchanged, so converting before the answerable test
    // is harmless here, unlike in QZFPTZ_Cali.
    request.left = norm_to_pixels(param->left, param->image_width);
    request.top = norm_to_pixels(param->top, param->image_height);
    request.right = norm_to_pixels(param->right, param->image_width);
    request.bottom = norm_to_pixels(param->bottom, param->image_height);
    if (fptz_request_is_answerable(memory, &request) != 1) return QZFPTZ_ERR_PARAM;

    FPTZ_REPLY reply{};
    fptz_process(memory, &request, &reply);
    result->pan = reply.pan;
    result->tilt = reply.tilt;
    result->zoom = reply.zoom;
    return 1;
}

QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_version(void) {
    return 1;
}

// One function under two names: the alias gives the static library its own
// QZFPTZ_exit and the shared library one address for both exports (on
// Windows the module definition file names it so too). copy() hands the
// alias what gcc infers about the target (nothrow, where symbols cannot be
// interposed), which an alias must not lack; other compilers forward.
#if defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(copy)
#define FPTZ_ALIAS_OF(target) __attribute__((alias(#target), copy(target)))
#else
// The alias attribute takes a symbol name as a string. The extern "C" block keeps that name free
// of C++ mangling, and the target has to be defined in this same source file.
#define FPTZ_ALIAS_OF(target) __attribute__((alias(#target)))
#endif
// Takes no instance and releases nothing: an instance lives wholly in the host's block, which the
// host frees itself. Like QZFPTZ_get_version, it returns 1.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_exit(void) FPTZ_ALIAS_OF(QZFPTZ_get_version);
#else
// Forwarding keeps the return value equal to that of QZFPTZ_get_version, so a change there carries
// over to this export.
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_exit(void) {
    return QZFPTZ_get_version();
}
#endif

}  // extern "C"
