// The instance's state record and the configurable fields it carries: the
// exports fill them, the engine reads them.
#ifndef FPTZ_CONTEXT_H
#define FPTZ_CONTEXT_H

#include <cstdint>

#include "common/fptz_numeric.h"

// Bytes from B, the first 16-byte boundary at or after the host's pointer,
// that the record may take.
constexpr int32_t FPTZ_CONTEXT_AREA = 240;

struct FPTZ_CONTEXT {
    int32_t zoom_mode;
    int32_t lens_kind;
    int32_t camera_kind;
    int32_t image_width;
    int32_t image_height;
    int32_t spare_2;
    int32_t spare_1;
    int32_t ref_tilt;
    int32_t ref_zoom;
    int32_t *zoom_table;
    int32_t zoom_count;
    int32_t request_count;
    int32_t scratch_size;
    unsigned char *scratch;
    int32_t custom_optics;
    int32_t lens_radius;
    int32_t lens_scale;
    int32_t lens_spare_1;
    int32_t lens_spare_2;
    int32_t spare_3;
    int32_t video_width;
    int32_t video_height;
    int32_t spare_4;
    int32_t spare_5;
    int32_t spare_6;
    int32_t spare_7;
    int32_t spare_8;
    int32_t fisheye_cx;
    int32_t fisheye_cy;
    int32_t fisheye_radius;
    int32_t fisheye_c2;
    int32_t fisheye_c1;
    int32_t fisheye_c0;
    unsigned char *calib_block;
    int32_t calib_block_size;
};
static_assert(sizeof(FPTZ_CONTEXT) <= FPTZ_CONTEXT_AREA, "context outgrows its area");

// The configurable context fields, in context units (pixels for the lens
// centre and radius).
struct FPTZ_SETTINGS {
    int32_t image_width;
    int32_t image_height;
    int32_t zoom_mode;
    int32_t spare_1;
    int32_t ref_tilt;
    int32_t ref_zoom;
    int32_t custom_optics;
    int32_t fisheye_cx;
    int32_t fisheye_cy;
    int32_t fisheye_radius;
    int32_t fisheye_c2;
    int32_t fisheye_c1;
    int32_t fisheye_c0;
    int32_t lens_radius;
    int32_t lens_scale;
    int32_t lens_spare_1;
    int32_t lens_spare_2;
    int32_t spare_3;
    int32_t video_width;
    int32_t video_height;
    int32_t spare_4;
    int32_t spare_5;
    int32_t spare_6;
    int32_t spare_7;
    int32_t spare_8;
    int32_t lens_kind;
    int32_t camera_kind;
    int32_t spare_2;
};
static_assert(sizeof(FPTZ_SETTINGS) == 28 * 4, "28 configurable fields");

// B for a host pointer: where the record starts.
inline FPTZ_CONTEXT *fptz_context(void *memory) {
    return fptz::align16_ptr<FPTZ_CONTEXT>(memory);
}

#endif
